# bash completion for quorlin: its options. It takes no file on its command
# line (it compiles News.TXT of the current directory, and other arguments
# are ignored), so file names are offered only for the FILE of --html,
# --utf8 and --css.
_quorlin() {
  COMPREPLY=()
  local current="${COMP_WORDS[COMP_CWORD]}"
  case "${COMP_WORDS[COMP_CWORD-1]}" in
    --html | --utf8 | --css)
      mapfile -t COMPREPLY < <(compgen -f -- "$current")
      return
      ;;
    --board)
      mapfile -t COMPREPLY < <(compgen -W 'plain synchronet' -- "$current")
      return
      ;;
    --title | --lang)
      return
      ;;
  esac
  mapfile -t COMPREPLY < <(compgen -W '--help --version --check --atomic --html --title --lang --css --utf8 --board --preview -h -V' -- "$current")
}
complete -o filenames -F _quorlin quorlin
