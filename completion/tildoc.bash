# bash completion for tildoc: subcommands, their options, and file names
# filtered by what each subcommand reads.

# Files of one kind, and directories to go on into:
#   text      documents to build (anything but executables and pictures)
#   document  what view and run show: a text file or an executable
#   program   executables only
#   any       any file
_tildoc_files() {
  local kind=$1 cur=$2 name
  compopt -o filenames 2>/dev/null
  while IFS= read -r name; do
    if [ ! -d "$name" ]; then
      case $kind:${name,,} in
        text:*.exe | text:*.com | text:*.png | text:*.html) continue ;;
        program:*.exe | program:*.com) ;;
        program:*) continue ;;
      esac
    fi
    COMPREPLY+=("$name")
  done < <(compgen -f -- "$cur")
}

_tildoc() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local command="" i
  COMPREPLY=()
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      -*) ;;
      *) command=${COMP_WORDS[i]} && break ;;
    esac
  done

  # One line per subcommand: its options, then the kind of file it reads.
  local options files
  case $command in
    "")
      if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--help --version" -- "$cur")
      else
        mapfile -t COMPREPLY < <(compgen -W "build check run view extract info pages render version" -- "$cur")
      fi
      return
      ;;
    build) options="-o --output --title --notice --cp437 --plain --encoding --overstrike --wrap --form-feed --replace --split --html --strict -q --quiet --tabs" files=text ;;
    check) options="--format --cp437 --plain --encoding --overstrike --wrap --form-feed --replace --tabs" files=text ;;
    run) options="--keys --attrs --cursor --allow-commands --mode --title --cp437 --plain --encoding --overstrike --wrap --form-feed --tabs" files=document ;;
    view) options="--watch --pager-keys --restore-screen --allow-commands --mode --title --cp437 --plain --encoding --overstrike --wrap --form-feed --tabs" files=document ;;
    extract) options="-o --output --cp437 --plain --crlf --title --notice" files=program ;;
    info) options="--format --cp437 --plain --encoding --overstrike --wrap --form-feed --tabs" files=document ;;
    pages) options="--keys --attrs --allow-commands --mode --title --cp437 --plain --encoding --overstrike --wrap --form-feed --tabs" files=document ;;
    render) options="-o --output --keys --pages --scale --cursor --allow-commands --mode --title --cp437 --plain --encoding --overstrike --wrap --form-feed --tabs" files=document ;;
    version) options="" files="" ;;
    *) return ;;
  esac

  # Options that take a value.
  case $prev in
    -o | --output | --notice)
      _tildoc_files any "$cur"
      return
      ;;
    --format)
      mapfile -t COMPREPLY < <(compgen -W "text json" -- "$cur")
      return
      ;;
    --title)
      # extract's --title is a flag; elsewhere it takes a text.
      [ "$command" = extract ] || return
      ;;
    --encoding)
      mapfile -t COMPREPLY < <(compgen -W "latin1 cp1252 cp850 cp437 utf-16 utf-16le utf-16be" -- "$cur")
      return
      ;;
    --overstrike)
      mapfile -t COMPREPLY < <(compgen -W "colour strip" -- "$cur")
      return
      ;;
    --form-feed)
      mapfile -t COMPREPLY < <(compgen -W "keep page" -- "$cur")
      return
      ;;
    --tabs | --mode | --keys | --scale) return ;;
  esac

  if [[ $cur == -* || -z $files ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options --help" -- "$cur")
  else
    _tildoc_files "$files" "$cur"
  fi
}

complete -F _tildoc tildoc
