#!/usr/bin/env bash
# Reply mode in the real window against a local stand-in of the translation service.
source "$(dirname "$0")/lib.sh"

start_service_and_app
click_at "${EMPTY_TITLE_BAR[@]}"

# Ctrl + Enter in screen mode switches to reply mode and finds nothing to translate.
xdotool key ctrl+Return
expect_status "Enter some text to translate first"
[[ $(requests_sent) -eq 0 ]] || fail "a request for an empty message"

# Type, Ctrl + Enter, read the translation back through Copy.
click_at "${MESSAGE_BOX[@]}"
xdotool type --delay 30 "Hello world"
xdotool key ctrl+Return
expect_status "Translation complete"
click_at "${REPLY_COPY[@]}"
expect_status "Copied to clipboard"
[[ $(clipboard_text) == "[tr|en] Hello world" ]] || fail "copied '$(clipboard_text)'"
[[ $(tail -n 1 "$SERVICE_LOG") == "q=Hello+world&langpair=tr%7Cen" ]] || fail "sent $(tail -n 1 "$SERVICE_LOG")"
[[ $(status_dot) == teal ]] || fail "dot after success: $(status_dot)"

# Ctrl + Enter added no line break to the message: the same text goes out again.
xdotool key ctrl+Return
expect_status "Translation complete"
[[ $(tail -n 1 "$SERVICE_LOG") == "q=Hello+world&langpair=tr%7Cen" ]] || fail "sent $(tail -n 1 "$SERVICE_LOG")"
pass "Ctrl + Enter translates and Copy copies"

# Clear, type again, the translate button.
click_at "${CLEAR_BUTTON[@]}"
expect_status "Text cleared"
xdotool type --delay 30 "Good morning"   # the clear button gave the message box the focus
click_at "${TRANSLATE_BUTTON[@]}"
expect_status "Translation complete"
click_at "${REPLY_COPY[@]}"
[[ $(clipboard_text) == "[tr|en] Good morning" ]] || fail "copied '$(clipboard_text)'"
pass "translate button"

# Typing while a slow reply is on its way makes it stale (the stand-in holds it 20 s, time enough
# to read the status line on a busy machine).
click_at "${CLEAR_BUTTON[@]}"
xdotool type --delay 30 "SLOW reply"
xdotool key ctrl+Return
expect_status "Translating text"
xdotool type "x"
expect_status "Text changed"
sent=$(requests_sent)
click_at "${REPLY_COPY[@]}"   # nothing to copy: the button is dimmed and does nothing
expect_status "Text changed"
pass "a reply for an edited message is discarded"

# A second request while the first runs is refused; the first still lands.
xdotool key ctrl+Return
expect_status "Translating text"
xdotool key ctrl+Return
expect_status "Please wait for the current operation"
expect_status "Translation complete"
[[ $(requests_sent) -eq $((sent + 1)) ]] || fail "Busy still sent a request"
pass "Busy while a job runs"

# Only white space: nothing to translate, nothing sent.
click_at "${CLEAR_BUTTON[@]}"
xdotool type --delay 30 "    "
xdotool key ctrl+Return
expect_status "Enter some text to translate first"
[[ $(requests_sent) -eq $((sent + 1)) ]] || fail "white space was sent"
pass "white space only"

# A failing service: the message with the status, and the orange dot.
click_at "${CLEAR_BUTTON[@]}"
xdotool type --delay 30 "FAIL503 now"
xdotool key ctrl+Return
expect_status "The translation service reported an error (HTTP 503)"
[[ $(status_dot) == orange ]] || fail "dot after a service error: $(status_dot)"
grep -qi "FAIL503\|127.0.0.1" <<<"$(status_text)" && fail "the status shows the request: $(status_text)"
# A click on the status line copies it whole; the status stays.
read -r X Y W H < <(window_geometry)
click_at 120 $((H - 25))
wait_for 5 bash -c "[[ \$(timeout 2 xclip -selection clipboard -o 2>/dev/null) == 'The translation service reported an error (HTTP 503). Try again later.' ]]" ||
  fail "the status line copied '$(clipboard_text)'"
expect_status "reported an error"
pass "service error: a plain sentence, copied by a click"

# Too many requests at once: the program's own sentence, not the service's words.
click_at "${CLEAR_BUTTON[@]}"
xdotool type --delay 30 "FAIL429 now"
xdotool key ctrl+Return
expect_status "Too many requests to the translation service"
grep -q "TOO MANY" <<<"$(status_text)" && fail "the status shows the service's words: $(status_text)"
pass "HTTP 429: wait a minute"

# The visible Cancel button gives up on a hanging reply, also while another window has the focus.
start_other_program
click_at "${CLEAR_BUTTON[@]}"
xdotool type --delay 30 "SLOW for the button"
xdotool key ctrl+Return
wait_for 10 grep -q 'SLOW+for+the+button' "$SERVICE_LOG" || fail "the request did not go out"
xdotool windowactivate --sync "$OTHER"
[[ $(xdotool getactivewindow) != "$WIN" ]] || fail "our window kept the focus"
# The button: 96 x 21 at the status bar's right end, 18 points in, on the spinner's row.
read -r X Y W H < <(window_geometry)
click_at $((W - 18 - 48)) $((H - 28))
expect_status "Cancelled" 20   # the stand-in holds the reply for 8 s: a late one would say "complete"
pass "the Cancel button"

# Escape gives up on a hanging reply at once; the window takes the next request while the
# stand-in still holds the first (a window still busy with it would refuse the request).
click_at "${CLEAR_BUTTON[@]}"
xdotool type --delay 30 "SLOW to cancel"
xdotool key ctrl+Return
expect_status "Translating text"
xdotool key Escape
expect_status "Cancelled"
click_at "${CLEAR_BUTTON[@]}"
xdotool type --delay 30 "after cancel"
xdotool key ctrl+Return
expect_status "Translation complete"
[[ $(last_query) == "after cancel" ]] || fail "sent '$(last_query)' after the cancel"
pass "Escape cancels a hanging reply"

close_with_button
wait_app_exit

# Equal languages: the text itself, without a request.
write_settings '"TextSource": "en", "TextTarget": "en"'
sent=$(requests_sent)
start_e2e_app
click_at "${EMPTY_TITLE_BAR[@]}"
xdotool key ctrl+Return
expect_status "Enter some text"
click_at "${MESSAGE_BOX[@]}"
xdotool type --delay 30 "Stay as I am"
xdotool key ctrl+Return
expect_status "Source and target are the same"
click_at "${REPLY_COPY[@]}"
[[ $(clipboard_text) == "Stay as I am" ]] || fail "copied '$(clipboard_text)'"
[[ $(requests_sent) -eq $sent ]] || fail "equal languages sent a request"
close_with_button
wait_app_exit
pass "same language"
