#!/usr/bin/env zsh
# Presses Tab after each command line in one interactive zsh on a
# pseudo-terminal (zpty), with compinit and the completion functions of
# FOLDER, and prints every match the completion adds, then "<done>", for
# each line in turn:
#   zsh -f complete-in-zsh.zsh FOLDER LINE…
emulate -L zsh
zmodload zsh/zpty || exit 2
folder=$1
shift
matches=$(mktemp) || exit 2
trap 'zpty -d z 2>/dev/null; rm -f $matches' EXIT

zpty z zsh -f -i || exit 2
zpty -w z "PS1='' RPS1=''; bindkey -e"
zpty -w z "fpath=(${(q)folder} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w z "zstyle ':completion:*' insert-tab false"
# Every match a completion function adds goes through compadd: write them
# down. A call that only asks (-O, -A, -D) adds nothing.
zpty -w z "compadd() { if (( \${@[(I)-[OAD]]} )); then builtin compadd \"\$@\"; return; fi;
  local -a __matches; builtin compadd -A __matches \"\$@\";
  (( \$#__matches )) && print -rl -- \"\${__matches[@]}\" >> ${(q)matches}; builtin compadd \"\$@\"; }"
# Tab completes as usual, then marks the end of what it added.
zpty -w z "zle -C __complete complete-word _main_complete;
  __tab() { zle __complete; print -r -- '<done>' >> ${(q)matches}; }; zle -N __tab; bindkey '^I' __tab"

integer finished=0
for line in "$@"; do
    # Tab after the line, then Ctrl+U to empty the line for the next.
    zpty -w -n z "$line"$'\t'
    for i in {1..400}; do
        (( $(grep -c '^<done>$' $matches) > finished )) && break
        # Read what the shell shows, so that it never waits to write.
        while zpty -rt z echoed; do :; done
        sleep 0.025
    done
    (( finished++ ))
    zpty -w -n z $'\C-u'
done
cat $matches
