#!/usr/bin/env bash
# Renders the benchmark captures and their true texts. Usage: make_captures.sh RENDER-TOOL
# (the glimtra-render-text program of a build). The language code starts each file name.
set -euo pipefail
render=$1
here=$(cd "$(dirname "$0")" && pwd)
fonts=/usr/share/fonts/truetype/dejavu
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# name font size background text
make() {
  printf '%b' "$5" > "$tmp/text"
  "$render" "$here/$1.png" "$fonts/$2" "$3" "$4" "$tmp/text"
}

Y='{ffcc44}' B='{66ccff}' G='{88ee88}' W='{e8e8e8}' K='{202020}' R='{ff7777}'

make en-chat-scene    DejaVuSans.ttf 15 scene "${Y}[Kaya]${W}: are you coming to the castle tonight?\n${B}[Mira]${W}: yes, wait for me at the gate\n"
make en-system-small  DejaVuSansCondensed.ttf 12 1b1d22 "${G}[Guild] Raid starts in 10 minutes, bring potions\n${W}Storm: need one more healer for the dungeon\n"
make en-light-serif   DejaVuSerif.ttf 16 f2f0ea "${K}Thanks for the trade, see you tomorrow!\n${K}The market closes at midnight.\n"
make tr-chat-scene    DejaVuSans.ttf 15 scene "${Y}[Emre]${W}: bu akşam kaleye geliyor musun?\n${B}[Ayşe]${W}: evet, kapıda beni bekle\n"
make tr-bold-dark     DejaVuSans-Bold.ttf 14 101418 "${R}[Takım] Çabuk gelin, düşman köprüde!\n${W}Güçlü bir büyücü arıyoruz\n"
make tr-light-small   DejaVuSansCondensed.ttf 13 eeeeee "${K}Öğleden sonra görüşürüz, iyi oyunlar\n${K}Şimdi çıkmam gerekiyor\n"
make de-chat-scene    DejaVuSans.ttf 15 scene "${Y}[Jonas]${W}: Kommst du heute Abend zur Burg?\n${B}[Lena]${W}: Ja, warte am Tor auf mich\n"
make de-serif-dark    DejaVuSerif.ttf 14 1a1a1a "${G}[Gilde] Der Überfall beginnt in zehn Minuten\n${W}Wir brauchen noch einen Heiler für das Verlies\n"
make es-chat-scene    DejaVuSans.ttf 15 scene "${Y}[Lucía]${W}: ¿Vienes al castillo esta noche?\n${B}[Pablo]${W}: Sí, espérame en la puerta\n"
make es-mono-dark     DejaVuSansMono.ttf 14 0e1a10 "${G}[Clan] La incursión empieza en diez minutos\n${W}Necesitamos un sanador más, por favor\n"
make it-chat-scene    DejaVuSans.ttf 15 scene "${Y}[Giulia]${W}: Vieni al castello stasera?\n${B}[Marco]${W}: Sì, aspettami alla porta\n"
make it-bold-small    DejaVuSansCondensed-Bold.ttf 12 20232a "${R}[Gilda] L'incursione inizia tra dieci minuti\n${W}Cerchiamo ancora un guaritore\n"
make pt-chat-scene    DejaVuSans.ttf 15 scene "${Y}[João]${W}: Você vem ao castelo hoje à noite?\n${B}[Ana]${W}: Sim, espere por mim no portão\n"
make pt-light-serif   DejaVuSerif.ttf 15 f4f4f4 "${K}Obrigado pela troca, até amanhã!\n${K}O mercado fecha à meia-noite.\n"
make pt-dim-tiny      DejaVuSans.ttf 11 2a2a2a "${B}[Equipe] Atenção: o chefe está na ponte\n{b0b0b0}Preciso de ajuda com a missão\n"

# ---- Harder captures: ten styles in all six languages, fonts beyond DejaVu. ----
# Fonts from Debian's packages, installed here (the tests do not need them).
font_packages=(fonts-liberation2 fonts-open-sans fonts-freefont-ttf fonts-lato fonts-roboto-unhinted fonts-noto-mono)
missing=()
for p in "${font_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  SUDO=""; [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
T=/usr/share/fonts/truetype
SANS=("$T/liberation2/LiberationSans-Regular.ttf" "$T/open-sans/OpenSans-Regular.ttf" "$T/lato/Lato-Regular.ttf"
      "$T/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf" "$T/freefont/FreeSans.ttf" "$T/lato/Lato-Bold.ttf")
MONO=("$T/liberation2/LiberationMono-Regular.ttf" "$T/noto/NotoSansMono-Regular.ttf" "$T/freefont/FreeMono.ttf")
COND=("$T/roboto/unhinted/RobotoCondensed-Regular.ttf" "$T/open-sans/OpenSans-CondBold.ttf" "$T/freefont/FreeSansBold.ttf")

# name(with extension) font size background text [effects]
hard() {
  printf '%b' "$5" > "$tmp/text"
  "$render" "$here/$1" "$2" "$3" "$4" "$tmp/text" "${6:-}"
}

C='{ff9944}' P='{dd88ff}' S='{aaaaaa}'
declare -A L1 L2 N1 N2
N1[en]=Kaya_77;   N2[en]=MiraFox;  L1[en]="are you coming to the castle tonight? 100% sure";  L2[en]="wait for me at gate #3, bring 25 potions"
N1[tr]=Emre_TR;   N2[tr]=Ayşe42;   L1[tr]="bu akşam kaleye geliyor musun? Çok güçlü";       L2[tr]="kapıda beni bekle, ığdır şöyle öğleden"
N1[de]=Jonas_K;   N2[de]=Lena99;   L1[de]="Kommst du heute Abend zur Burg? Größe 50%";      L2[de]="Ja, warte am Tor auf mich, übermäßig müde"
N1[es]=Lucía_x;   N2[es]=Pablo12;  L1[es]="¿Vienes al castillo esta noche? ¡Sí, señor!";    L2[es]="Espérame en la puerta, mañana a las 8:30"
N1[it]=Giulia_V;  N2[it]=Marco88;  L1[it]="Vieni al castello stasera? Sì, perché no";       L2[it]="Aspettami alla porta, è già tardi (20 min)"
N1[pt]=João_PT;   N2[pt]=Ana_31;   L1[pt]="Você vem ao castelo hoje à noite? Não sei";      L2[pt]="Espere por mim no portão, ação em 5 minutos"

i=0
for lang in en tr de es it pt; do
  sans=${SANS[$((i % 6))]} sans2=${SANS[$(((i + 3) % 6))]} mono=${MONO[$((i % 3))]} cond=${COND[$((i % 3))]}
  n1=${N1[$lang]} n2=${N2[$lang]} l1=${L1[$lang]} l2=${L2[$lang]}
  hard "$lang-tiny-1.png"    "$sans" $((9 + i % 3)) 15171c "${W}[${n1}]: ${l1}\n${B}[${n2}]: ${W}${l2}\n"
  hard "$lang-names-1.png"   "$sans2" 13 scene "${C}[Guild] ${Y}${n1}${W}: ${l1}\n${P}<Officer> ${G}${n2}${W}: ${l2}\n"
  hard "$lang-shadow-1.png"  "$sans" 14 6a7f95 "${W}${n1}: ${l1}\n${W}${n2}: ${l2}\n" shadow
  hard "$lang-busy-1.png"    "$sans2" 14 bright "${W}[${n1}]: ${l1}\n${Y}[${n2}]${W}: ${l2}\n" outline
  hard "$lang-jpeg-1.jpg"    "$sans" 13 scene "${Y}[${n1}]${W}: ${l1}\n${B}[${n2}]${W}: ${l2}\n"
  hard "$lang-pixel-1.png"   "$sans2" 12 101010 "${W}${n1}: ${l1}\n${G}${n2}: ${l2}\n" mono
  hard "$lang-stamps-1.png"  "$mono" 13 1b1d22 "${S}[21:0$i] ${Y}<${n1}>${W} ${l1}\n${S}[21:1$i] ${B}<${n2}>${W} HP 87% [x2] ${l2}\n"
  hard "$lang-light-1.png"   "$sans" 12 f3f1ea "${K}${n1}: ${l1}\n{1a4a8a}${n2}: ${K}${l2}\n"
  hard "$lang-overlay-1.png" "$cond" 14 scene "${W}[${n1}] ${l1}\n${R}[${n2}] ${W}${l2}\n"
  hard "$lang-busy-2.png"    "$cond" 13 bright "${K}${n1}: ${l1}\n${K}${n2}: ${l2}\n"
  i=$((i + 1))
done
