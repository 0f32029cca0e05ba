#!/usr/bin/env bash
# The shell completions of packaging/completions/ offer exactly the options
# that `quorlin --help` lists, and no file names: bash's is sourced and its
# function run as bash runs it; fish's is asked by fish itself
# (complete -C); zsh's is checked by zsh, and the options it gives
# _arguments are read by running it with _arguments standing in. fish and
# zsh are used when installed (./setup test installs them).
#
#   completion_test.sh SOURCE_DIR QUORLIN [EMULATOR]
set -euo pipefail
source_dir="$(cd "$1" && pwd)"
quorlin="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
read -r -a emulator <<<"${3:-}"
completions="$source_dir/packaging/completions"
work="$(mktemp -d /tmp/quorlin-completion-XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# Each option of the help, one a line, in byte order: those of its option
# column ("  -h, --help  ...", "  --html FILE  ...", "  --title TEXT, --lang
# CODE  ...", "  --board NAME  ..."), without their values.
options="$(${emulator[@]+"${emulator[@]}"} "$quorlin" --help |
  sed -n 's/^  \(-[^ ].*\)$/\1/p' | sed 's/  .*//; s/,/ /g' | tr ' ' '\n' | grep '^-' | LC_ALL=C sort)"
# The options that take a file.
file_options="$(${emulator[@]+"${emulator[@]}"} "$quorlin" --help |
  sed -n 's/^  \(-[^ ].*\)$/\1/p' | sed 's/  .*//' | grep -o -- '-[^ ,]* FILE' | sed 's/ FILE//' | LC_ALL=C sort)"
[ -n "$options" ] || fail "no options in quorlin --help"
# A directory with files, so that offering file names would show.
touch "$work/News.TXT" "$work/Head.Ans"
cd "$work"

offered() { LC_ALL=C sort | sed '/^$/d'; }

# bash: the function the file registers, for an empty word, a partial
# option and a word that is no option.
complete_bash() {
  bash --norc --noprofile -c '
    source "$1"
    complete -p quorlin | grep -q -- "-F _quorlin quorlin$" || { echo "not registered: $(complete -p quorlin)"; exit 1; }
    COMP_WORDS=(quorlin "$2"); COMP_CWORD=1; COMP_LINE="quorlin $2"; COMP_POINT=${#COMP_LINE}
    _quorlin
    printf "%s\n" "${COMPREPLY[@]}"
  ' bash "$completions/quorlin.bash" "$1"
}
[ "$(complete_bash "" | offered)" = "$options" ] || fail "bash offers: $(complete_bash "")"
[ "$(complete_bash --v | offered)" = "--version" ] || fail "bash offers for --v: $(complete_bash --v)"
[ -z "$(complete_bash N | offered)" ] || fail "bash offers for N: $(complete_bash N)"
# After an option that takes a file, the files.
complete_bash_after() {
  bash --norc --noprofile -c '
    source "$1"
    COMP_WORDS=(quorlin "$2" "$3"); COMP_CWORD=2; COMP_LINE="quorlin $2 $3"; COMP_POINT=${#COMP_LINE}
    _quorlin
    printf "%s\n" "${COMPREPLY[@]}"
  ' bash "$completions/quorlin.bash" "$1" "$2"
}
[ -n "$file_options" ] || fail "no option with a FILE in quorlin --help"
for option in $file_options; do
  [ "$(complete_bash_after "$option" N | offered)" = "$(printf 'News.TXT\n')" ] ||
    fail "bash offers after $option N: $(complete_bash_after "$option" N)"
done
echo "bash: $(echo $options)"

if command -v fish >/dev/null; then
  fish --no-execute "$completions/quorlin.fish" || fail "fish cannot read quorlin.fish"
  complete_fish() {
    fish --no-config -c 'source $argv[1]; complete -C"quorlin $argv[2]"' "$completions/quorlin.fish" "$1" | cut -f1
  }
  [ "$(complete_fish - | offered)" = "$options" ] || fail "fish offers: $(complete_fish -)"
  [ -z "$(complete_fish N | offered)" ] || fail "fish offers for N: $(complete_fish N)"
  for option in $file_options; do
    [ "$(complete_fish "$option N" | offered)" = "News.TXT" ] ||
      fail "fish offers after $option N: $(complete_fish "$option N")"
  done
  echo "fish: $(complete_fish - | offered | tr '\n' ' ')"
else
  echo "fish is not installed (package fish): its completion not checked"
fi

if command -v zsh >/dev/null; then
  zsh -n "$completions/_quorlin" || fail "zsh cannot read _quorlin"
  head -n 1 "$completions/_quorlin" | grep -qx "#compdef quorlin" || fail "_quorlin is not a completion for quorlin"
  declared="$(zsh -f -c '_arguments() { print -rl -- "$@"; }; source "$1"' zsh "$completions/_quorlin" |
    sed 's/^([^)]*)//; s/\[.*//' | offered)"
  [ "$declared" = "$options" ] || fail "zsh offers: $declared"
  echo "zsh: $(echo $declared)"
else
  echo "zsh is not installed (package zsh): its completion not checked"
fi
