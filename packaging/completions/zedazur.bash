# bash completion for zedazur: commands, options and their values, and the
# todos of the todo file (the last listing's numbers and open todos' ids).

_zedazur_todos()
{
    zedazur complete 2>/dev/null | cut -f1
}

_zedazur()
{
    local cur="${COMP_WORDS[COMP_CWORD]}" prev="${COMP_WORDS[COMP_CWORD-1]}"
    local command="${COMP_WORDS[1]}"
    local commands="list today week overdue add done undone rm edit move show path history undo export import serve peer help"
    local view_options="--json --project --priority"

    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi
    case "$prev" in
        --priority) COMPREPLY=($(compgen -W "low normal high critical 낮음 보통 중요 필수" -- "$cur")); return ;;
        --category) COMPREPLY=($(compgen -W "urgent general life today 긴급 기본 생활 오늘" -- "$cur")); return ;;
        --date|--deadline)
            COMPREPLY=($(compgen -W "오늘 내일 모레 어제 월요일 화요일 수요일 목요일 금요일 토요일 일요일 다음주 +1d +1w" -- "$cur"))
            return ;;
        --time) COMPREPLY=($(compgen -W "09:00 12:00 18:00 오전 오후" -- "$cur")); return ;;
        --title|--project|--notes|--name|--bind|--port) return ;;
    esac
    case "$command" in
        list) COMPREPLY=($(compgen -W "$view_options --all --done" -- "$cur")) ;;
        today|week|overdue) COMPREPLY=($(compgen -W "$view_options" -- "$cur")) ;;
        add) COMPREPLY=($(compgen -W "--date --time --priority --category --project --notes --deadline --pin" -- "$cur")) ;;
        done|undone|rm) COMPREPLY=($(compgen -W "$(_zedazur_todos)" -- "$cur")) ;;
        show)
            if [[ "$cur" == -* ]]; then COMPREPLY=($(compgen -W "--json" -- "$cur"))
            else COMPREPLY=($(compgen -W "$(_zedazur_todos)" -- "$cur")); fi ;;
        move) [ "$COMP_CWORD" -eq 2 ] && COMPREPLY=($(compgen -W "$(_zedazur_todos)" -- "$cur")) ;;
        edit)
            if [ "$COMP_CWORD" -eq 2 ]; then
                COMPREPLY=($(compgen -W "$(_zedazur_todos)" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "--title --date --no-date --time --no-time --priority --category --project --no-project --notes --no-notes --deadline --no-deadline --pin --unpin" -- "$cur"))
            fi ;;
        history) COMPREPLY=($(compgen -W "--json" -- "$cur")) ;;
        undo) [ "$COMP_CWORD" -eq 2 ] && COMPREPLY=($(compgen -W "$(zedazur history 2>/dev/null | sed -n 's/^\([0-9]*\)\. .*/\1/p')" -- "$cur")) ;;
        export)
            if [[ "$cur" == -* ]]; then COMPREPLY=($(compgen -W "--ics" -- "$cur"))
            else local IFS=$'\n'; COMPREPLY=($(compgen -f -- "$cur")); fi ;;
        import) local IFS=$'\n'; COMPREPLY=($(compgen -f -X '!*.ics' -- "$cur") $(compgen -d -- "$cur")) ;;
        serve) COMPREPLY=($(compgen -W "--bind --port --pair" -- "$cur")) ;;
        peer)
            if [ "$COMP_CWORD" -eq 2 ]; then COMPREPLY=($(compgen -W "pair pull push sync status" -- "$cur"))
            elif [ "${COMP_WORDS[2]}" = pair ]; then COMPREPLY=($(compgen -W "--name" -- "$cur"))
            elif [ "${COMP_WORDS[2]}" != status ]; then COMPREPLY=($(compgen -W "--json" -- "$cur")); fi ;;
    esac
}

complete -F _zedazur zedazur
