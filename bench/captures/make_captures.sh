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
