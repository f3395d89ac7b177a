#!/usr/bin/env bash
# Draws chat pictures from seeds, for a recognition benchmark that nothing can be tuned to: a new
# seed range gives pictures nobody has seen. Usage:
#   chat_pictures.sh RENDER-TOOL FIRST-SEED COUNT OUT-FOLDER [STYLES]
# RENDER-TOOL is a build's glimtra-render-text. Picture N (seed FIRST-SEED + N) is
# OUT-FOLDER/LANG-STYLE-SEED.png (or .jpg) with its true text beside it; the style follows the
# seed in turn, everything else (language, font, size, colours, words) is drawn from it. STYLES
# (separated by commas) are the styles taken in turn, by default the first eleven below (so
# that earlier draws stay the same): "mixed" stands for bubbles,lightnames,system,brackets,icons,blank. Blank
# pictures (style "blank", empty true text) add their kind to the name: flat, gradient, noise,
# bright (a busy ground) or frame (a panel with a frame). The
# fonts come from Debian font packages that bench/captures does not use; they are installed here
# when missing (the tests do not need them).
set -euo pipefail
render=$1 first=$2 count=$3 out=$4 style_list=${5:-}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

font_packages=(fonts-crosextra-carlito fonts-crosextra-caladea fonts-hack fonts-comic-neue fonts-oxygen fonts-b612
               fonts-jetbrains-mono)
missing=()
for p in "${font_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  SUDO=""; [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
T=/usr/share/fonts/truetype O=/usr/share/fonts/opentype
FONTS=("$T/crosextra/Carlito-Regular.ttf" "$T/crosextra/Carlito-Bold.ttf" "$T/crosextra/Caladea-Regular.ttf"
       "$T/hack/Hack-Regular.ttf" "$O/comic-neue/ComicNeue-Regular.otf" "$T/oxygen/Oxygen-Sans.ttf"
       "$T/oxygen/Oxygen-Sans-Bold.ttf" "$T/oxygen/OxygenMono-Regular.ttf" "$O/b612/B612-Regular.otf"
       "$T/jetbrains-mono/JetBrainsMono-Regular.ttf" "$T/jetbrains-mono/JetBrainsMono-Bold.ttf")

LANGS=(en tr de es it pt)
STYLES=(flat thin light names translucent busy shadow jpeg scaled pixel blank)
[[ $style_list == mixed ]] && style_list=bubbles,lightnames,system,brackets,icons,blank
[[ -n $style_list ]] && IFS=, read -r -a STYLES <<< "$style_list"
declare -A WORDS
WORDS[en]="I a we go up to at in on is it ok no yes the and you are can for not but now here wait come help need heal tank boss gate loot drop raid group party quest sword armor potion tonight tomorrow castle bridge north ready again thanks sorry please hurry"
WORDS[tr]="bu şu o ve ya da ne mi ben sen biz hadi evet hayır şimdi gel bekle yardım lazım kale köprü kapı çabuk güçlü düşman ganimet görev ordu iksir yarın akşam öğle ışık üç iyi çok değil gerçek sağol lütfen kılıç zırh"
WORDS[de]="ich du er es wir ja in an zu im am um so nur und aber wer wo jetzt komm warte hilfe heiler burg brücke tor beute gruppe schwert rüstung trank morgen abend größe müde schnell über für schön danke bitte weiß"
WORDS[es]="yo tú él al el la de en un y o no sí ya mi ven espera ayuda necesito castillo puente puerta botín grupo espada armadura poción mañana noche señor rápido aquí allí gracias está más también después"
WORDS[it]="io tu è di a da in il la un e o no sì ma già ci vieni aspetta aiuto serve castello ponte porta bottino gruppo spada armatura pozione domani sera perché più così grazie città subito qui là"
WORDS[pt]="eu tu é o a de em um e ou não sim já vem espera ajuda preciso castelo ponte portão saque grupo espada armadura poção amanhã noite ação você também obrigado aqui lá está mais então"
NAMES=(Kaya_77 MiraFox Emre Ayşe42 Jonas_K Lena99 Lucía Pablo12 Giulia_V Marco88 João Ana_31 Sam Zed xXdarkXx Noor_5 Ülkü Björn)
TAGS=("[Guild]" "<Officer>" "[Party]" "[Raid]" "(Team)" "[Trade]")
BLANKS=(flat gradient noise bright frame)
# Names of the styles added later: brackets, underscores, digits and the letters of the languages.
NAMES2=(Kaya_77 "[Kaya]" "[Dragonfly]" Öykü_42 Graça_88 Luís "[Lonca]" Ferhat xX_Mira_Xx Jonas_K "[Zed]" Noor_5
        Çağla_9 "<Oficial>" Björn_2 Sofía "[Grupo]" Emre)
SYS=("*" "*" "+" "-" "#" "!" "?" "/")
# Name colours near a light panel's brightness, and dark ones near a terminal's black.
LIGHT_INKS=(e8a020 20a8e8 e06060 50b850 c070e0 f08030 30b8b0 d0b000)
DARK_INKS=(c01818 2040d0 9020b0 1a8a1a b05000 1060a0)

# Each helper leaves its answer in REPLY: bash draws RANDOM afresh in every subshell, so $(...)
# would make the pictures differ from run to run.
pick() { local -n list=$1; REPLY=${list[RANDOM % ${#list[@]}]}; }
hex() { printf -v REPLY '%02x%02x%02x' "$1" "$2" "$3"; }
light_ink() { hex $((170 + RANDOM % 86)) $((170 + RANDOM % 86)) $((170 + RANDOM % 86)); }
dark_ink() { hex $((RANDOM % 70)) $((RANDOM % 70)) $((RANDOM % 70)); }
dark_ground() { hex $((RANDOM % 50)) $((RANDOM % 50)) $((RANDOM % 55)); }
light_ground() { hex $((215 + RANDOM % 41)) $((215 + RANDOM % 41)) $((210 + RANDOM % 46)); }
INKS=(ffcc44 66ccff 88ee88 ff7777 dd88ff ff9944 55ffee)
ENDS=("" "" "!" "?" "." "...")

# A chat of 1 to 4 lines in the language, in markup: names and tags coloured when asked.
chat() {
  local lang=$1 ink=$2 coloured=$3 lines=$((1 + RANDOM % 4)) text="" words
  read -r -a words <<< "${WORDS[$lang]}"
  for ((l = 0; l < lines; l++)); do
    local line="" n=$((3 + RANDOM % 7)) name
    pick NAMES; name=$REPLY
    if ((RANDOM % 4 == 0)); then printf -v REPLY '%02d:%02d' $((RANDOM % 24)) $((RANDOM % 60)); line+="{$ink}[$REPLY] "; fi
    if [[ $coloured == 1 ]]; then
      if ((RANDOM % 2 == 0)); then pick INKS; line+="{$REPLY}"; pick TAGS; line+="$REPLY "; fi
      pick INKS; line+="{$REPLY}$name{$ink}: "
    else
      line+="{$ink}$name: "
    fi
    for ((w = 0; w < n; w++)); do
      local word=${words[RANDOM % ${#words[@]}]}
      ((w == 0 && RANDOM % 2 == 0)) && word=${word^}
      if ((RANDOM % 9 == 0)); then word=$((RANDOM % 100)); ((RANDOM % 2)) && word+="%"; fi
      line+="$word"
      ((w + 1 < n)) && line+=" "
    done
    pick ENDS
    text+="$line$REPLY\n"
  done
  REPLY=$text
}

# A chat in one of the later styles ($2: bubbles, lightnames, system, brackets, icons), in markup;
# $3 the text's ink, $4 the name of an array of name inks, $5 and $6 the bubbles' inks and colours.
chat2() {
  local lang=$1 mode=$2 ink=$3 inks=$4 lines=$((2 + RANDOM % 3)) text="" words
  read -r -a words <<< "${WORDS[$lang]}"
  for ((l = 0; l < lines; l++)); do
    local line="" n=$((3 + RANDOM % 6)) name lineink=$ink
    pick NAMES2; name=$REPLY
    if [[ $mode == bubbles ]]; then
      if (((l + RANDOM0) % 2 == 0)); then line+="{=$BUBBLE_LIGHT}"; lineink=$INK_ON_LIGHT
      else line+="{=$BUBBLE_DARK}"; lineink=$INK_ON_DARK; fi
    fi
    case $mode in
      lightnames) pick "$inks"; local nameink=$REPLY
                  if ((RANDOM % 2 == 0)); then pick TAGS; line+="{$nameink}$REPLY "; pick "$inks"; nameink=$REPLY; fi
                  line+="{$nameink}$name{$lineink}: " ;;
      icons) pick INKS; local c=$REPLY; line+="{#$c}"; pick INKS; line+="{$REPLY}$name{$lineink}: " ;;
      system) if ((RANDOM % 2 == 0)); then line+="{$lineink}* $name "; else line+="{$lineink}$name: "; fi ;;
      brackets) if ((RANDOM % 3 == 0)); then pick TAGS; line+="{$lineink}$REPLY "; fi; line+="{$lineink}$name: " ;;
      *) line+="{$lineink}$name: " ;;
    esac
    for ((w = 0; w < n; w++)); do
      local word=${words[RANDOM % ${#words[@]}]}
      ((w == 0 && RANDOM % 2 == 0)) && word=${word^}
      if ((RANDOM % 9 == 0)); then word=$((RANDOM % 100)); ((RANDOM % 2)) && word+="%"; fi
      if [[ $mode == system ]] && ((RANDOM % 4 == 0)); then pick SYS; word=$REPLY; ((w == 0)) && word=${words[0]}; fi
      line+="$word"
      ((w + 1 < n)) && line+=" "
    done
    pick ENDS
    text+="$line$REPLY\n"
  done
  REPLY=$text
}

for ((k = 0; k < count; k++)); do
  seed=$((first + k))
  RANDOM=$seed
  style=${STYLES[seed % ${#STYLES[@]}]}
  lang=${LANGS[(seed / ${#STYLES[@]}) % ${#LANGS[@]}]}
  pick FONTS; font=$REPLY
  size=$((11 + RANDOM % 6)) ext=png effects="seed=$seed" coloured=0 kind="" inks=""
  light_ink; ink=$REPLY
  dark_ground; ground=$REPLY
  case $style in
    flat) size=$((10 + RANDOM % 11)) ;;
    thin) size=$((9 + RANDOM % 4)); ((RANDOM % 2 == 0)) && effects+=",mono" ;;
    light) dark_ink; ink=$REPLY; light_ground; ground=$REPLY; size=$((10 + RANDOM % 9)) ;;
    names) coloured=1; ((RANDOM % 2 == 0)) && ground=scene ;;
    translucent) dark_ground; printf -v ground 'panel:%s%02x' "$REPLY" $((128 + RANDOM % 90)); coloured=$((RANDOM % 2)) ;;
    busy) ground=bright; size=$((12 + RANDOM % 7))
          if ((RANDOM % 2 == 0)); then effects+=",outline"; else dark_ink; ink=$REPLY; fi ;;
    shadow) hex $((60 + RANDOM % 80)) $((60 + RANDOM % 80)) $((70 + RANDOM % 90)); ground=$REPLY; effects+=",shadow" ;;
    jpeg) ext=jpg; effects+=",q=$((30 + RANDOM % 41))"; ((RANDOM % 2 == 0)) && ground=scene; coloured=$((RANDOM % 2)) ;;
    scaled) effects+=",scale125"; size=$((10 + RANDOM % 6)); ((RANDOM % 2 == 0)) && ground=scene ;;
    pixel) effects+=",mono"; size=$((10 + RANDOM % 5)) ;;
    bubbles)
      RANDOM0=$RANDOM
      if ((RANDOM % 2 == 0)); then ground=f2f2f5; else ground=181b22; fi
      light_ground; BUBBLE_LIGHT=$REPLY; dark_ink; INK_ON_LIGHT=$REPLY
      hex $((20 + RANDOM % 40)) $((50 + RANDOM % 50)) $((110 + RANDOM % 70)); BUBBLE_DARK=$REPLY
      hex $((225 + RANDOM % 31)) $((225 + RANDOM % 31)) $((225 + RANDOM % 31)); INK_ON_DARK=$REPLY ;;
    lightnames)
      inks=LIGHT_INKS; dark_ink; ink=$REPLY
      case $((RANDOM % 4)) in
        0|1) printf -v ground 'panel:%02x%02x%02x%02x' $((225 + RANDOM % 31)) $((225 + RANDOM % 31)) $((225 + RANDOM % 31)) $((150 + RANDOM % 80)) ;;
        2) light_ground; ground=$REPLY ;;
        3) ground=101010; inks=DARK_INKS; hex $((150 + RANDOM % 60)) $((150 + RANDOM % 60)) $((150 + RANDOM % 60)); ink=$REPLY ;;
      esac ;;
    system|brackets|icons)
      case $((RANDOM % 3)) in
        0) ;;
        1) light_ground; ground=$REPLY; dark_ink; ink=$REPLY ;;
        2) ground=scene ;;
      esac ;;
    blank)
      pick BLANKS; kind=$REPLY
      effects+=",size=$((150 + RANDOM % 500))x$((40 + RANDOM % 200))"
      case $kind in
        gradient|noise|bright) ground=$kind ;;
        frame) effects+=",frame" ;;
      esac
      ;;
  esac
  name="$lang-$style-$seed"
  if [[ $style == blank ]]; then
    : > "$tmp/text"
    name+="-$kind"
  elif [[ $style =~ ^(bubbles|lightnames|system|brackets|icons)$ ]]; then
    chat2 "$lang" "$style" "$ink" "${inks:-INKS}"
    printf '%b' "$REPLY" > "$tmp/text"
  else
    chat "$lang" "$ink" "$coloured"
    printf '%b' "$REPLY" > "$tmp/text"
  fi
  "$render" "$out/$name.$ext" "$font" "$size" "$ground" "$tmp/text" "$effects"
done
