#!/usr/bin/env bash
# The shell completions of TEVIGRAB, in a fresh folder that holds images, other files and
# folders: bash's completion function called as bash calls it, fish's completions asked
# through fish itself, and zsh's file read by zsh, each where that shell is installed.
# Usage: tests/completion_test.sh COMPLETIONS_FOLDER   (ctest runs it)
set -o pipefail
completions=$(cd "${1:?usage: completion_test.sh COMPLETIONS_FOLDER}" && pwd)
failures=0

fail() {
  printf 'FAILED: %s\n' "$*"
  failures=$((failures + 1))
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/folder" "$scratch/home"
cd "$scratch/folder" || exit 1
# Runs a shell with a home of its own: the user's configuration stays out, and the shell
# writes none of its own into the user's home.
with_scratch_home() {
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$scratch/home" "$@"
}
touch disk.d88 OLD.D77 copy.88d 'two words.d88' notes.txt readme ./-odd.d88 image.d88.txt Set.ZIP
mkdir sub other
touch sub/inner.D88 sub/x.txt

# bash: each case gives the words as bash hands them over (it splits --disk=1 into --disk, =
# and 1), the word under the cursor last or marked with a leading ^, then the replies in any
# order, then whether they are file names (bash then quotes them and marks folders).
images="-odd.d88 OLD.D77 Set.ZIP copy.88d disk.d88 other sub 'two words.d88'"
all_options="-l --list -d --disk -C --directory -e --extension -m --match -k --keep-old-files"
all_options+=" -O --to-stdout -x --each -t --test -q --quiet --jobs -j --sjis --json --disks"
all_options+=" -c --create -r --append --delete --rename -V --label --ignore-protection"
all_options+=" -h --help --version --"
bash_cases=$(cat <<EOF
TEVIGRAB -|$all_options|
tevigrab -|$all_options|
TEVIGRAB --dis|--disk --disks|
TEVIGRAB --d|--disk --disks --directory --delete|
TEVIGRAB --e|--each --extension|
TEVIGRAB --disk|--disk --disks|
TEVIGRAB -d ''|{0..63}|
TEVIGRAB -d 6|6 60 61 62 63|
TEVIGRAB -d 7|7|
TEVIGRAB --disk ''|{0..63}|
TEVIGRAB --disk =|{0..63}|
TEVIGRAB --disk = 1|1 1{0..9}|
TEVIGRAB --disk=1|--disk=1 --disk=1{0..9}|
TEVIGRAB -d1|-d1 -d1{0..9}|
TEVIGRAB -ld ''|{0..63}|
TEVIGRAB -ld2|-ld2 -ld2{0..9}|
TEVIGRAB -l -x -d ''|{0..63}|
TEVIGRAB -C ''|other sub|filenames
TEVIGRAB -C s|sub|filenames
TEVIGRAB -C n||filenames
TEVIGRAB --directory = s|sub|filenames
TEVIGRAB --directory=s|--directory=sub|filenames
TEVIGRAB -Cs|-Csub|filenames
TEVIGRAB -e ''||
TEVIGRAB -m ''||
TEVIGRAB --list =||
TEVIGRAB ''|$images|filenames
tevigrab ''|$images|filenames
TEVIGRAB n|notes.txt|filenames
TEVIGRAB im|image.d88.txt|filenames
TEVIGRAB tw|'two words.d88'|filenames
TEVIGRAB sub/|sub/inner.D88|filenames
TEVIGRAB -l -d 3 ''|$images|filenames
TEVIGRAB -m '*' -C sub ''|$images|filenames
TEVIGRAB --disk = 3 ''|$images|filenames
TEVIGRAB -- -|-odd.d88|filenames
TEVIGRAB -- -l ''||
TEVIGRAB disk.d88 ''||
TEVIGRAB - ''||
TEVIGRAB disk.d88 OLD.D77 ''||
TEVIGRAB -x disk.d88 ''|$images|filenames
TEVIGRAB --each disk.d88 OLD.D77 ''|$images|filenames
TEVIGRAB -lx disk.d88 ''|$images|filenames
TEVIGRAB disk.d88 ^'' -x|$images|filenames
TEVIGRAB disk.d88 ^'' -- -x||
TEVIGRAB -dx disk.d88 ''||
TEVIGRAB -m -x disk.d88 ''||
TEVIGRAB --q|--quiet|
TEVIGRAB --jobs ''||
TEVIGRAB --jobs 4 ''|$images|filenames
TEVIGRAB -tqx disk.d88 ''|$images|filenames
EOF
)

# The completion as bash runs it: sourced into this shell, with set -u so that a misspelt
# variable shows.
set -u
source "$completions/tevigrab.bash" || fail "sourcing tevigrab.bash"
[[ $(complete -p TEVIGRAB tevigrab 2>&1) == "complete -F _tevigrab TEVIGRAB
complete -F _tevigrab tevigrab" ]] || fail "not registered for TEVIGRAB and tevigrab: $(complete -p 2>&1)"
# compopt works only inside completion that readline started; this one notes what it was asked.
compopt() { asked_options+=" $*"; }

while IFS='|' read -r typed expected filenames; do
  eval "COMP_WORDS=($typed)"
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  for i in "${!COMP_WORDS[@]}"; do
    if [[ ${COMP_WORDS[i]} == ^* ]]; then
      COMP_WORDS[i]=${COMP_WORDS[i]#^}
      COMP_CWORD=$i
    fi
  done
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  asked_options=
  _tevigrab "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" ||
    fail "bash [$typed]: status $?"
  eval "expected_words=($expected)"
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
  want=$(printf '%s\n' "${expected_words[@]}" | sort)
  [[ $got == "$want" ]] || fail "bash [$typed]: expected
$want
but got
$got"
  if [[ -n $filenames && $asked_options != *"-o filenames"* ]]; then
    fail "bash [$typed]: the replies are not marked as file names"
  elif [[ -z $filenames && -n $asked_options ]]; then
    fail "bash [$typed]: asked for$asked_options"
  fi
done <<<"$bash_cases"
set +u

# fish: each case is the line up to the cursor, then fish's replies in the order fish shows
# them (the images first, then folders, then every other file).
fish_images="copy.88d disk.d88 OLD.D77 Set.ZIP 'two words.d88' -odd.d88 other/ sub/"
fish_images+=" image.d88.txt notes.txt readme"
fish_cases=$(cat <<EOF
TEVIGRAB --dis|--disk --disks
tevigrab --dis|--disk --disks
tevigrab -d |{0..63}
tevigrab -d6|-d6 -d6{0..3}
tevigrab --disk=6|--disk=6 --disk=6{0..3}
tevigrab -ld 6|6 6{0..3}
tevigrab -C |other/ sub/
tevigrab --directory=s|--directory=sub/
tevigrab -e |
tevigrab |$fish_images
TEVIGRAB |$fish_images
tevigrab n|notes.txt
tevigrab sub/|sub/inner.D88 sub/x.txt
tevigrab -l -d 3 |$fish_images
tevigrab -- -|-odd.d88
tevigrab disk.d88 |
tevigrab - |
tevigrab -x disk.d88 |$fish_images
tevigrab --each disk.d88 OLD.D77 |$fish_images
tevigrab -dx disk.d88 |
tevigrab --jobs 4 |$fish_images
tevigrab -tqx disk.d88 |$fish_images
EOF
)
if command -v fish >/dev/null; then
  with_scratch_home fish --no-execute "$completions/tevigrab.fish" || fail "fish -n tevigrab.fish"
  while IFS='|' read -r typed expected; do
    got=$(with_scratch_home fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$completions/tevigrab.fish" "$typed" |
      cut -f1)
    eval "expected_words=($expected)"
    want=$(printf '%s\n' "${expected_words[@]}")
    [[ -z $expected ]] && want=
    [[ $got == "$want" ]] || fail "fish [$typed]: expected
$want
but got
$got"
  done <<<"$fish_cases"
else
  echo "fish is not installed: its completions were not checked"
fi

# zsh: each case is the line up to the cursor, then the matches zsh's completion adds (as
# zsh quotes them) in any order. An interactive zsh on a pseudo-terminal completes each line
# with Tab; compadd, wrapped, writes down what it adds, and ^X ends the line.
zsh_images="-odd.d88 OLD.D77 Set.ZIP copy.88d disk.d88 other sub 'two\\ words.d88'"
zsh_cases=$(cat <<EOF
tevigrab --dis|--disk --disks
TEVIGRAB --dis|--disk --disks
tevigrab -d |{0..63}
tevigrab -d6|6 6{0..3}
tevigrab --disk=6|6 6{0..3}
tevigrab -ld 6|6 6{0..3}
tevigrab -C |other sub
tevigrab --directory=s|sub
tevigrab -e |
tevigrab |$zsh_images
TEVIGRAB |$zsh_images
tevigrab n|notes.txt
tevigrab tw|'two\\ words.d88'
tevigrab sub/|inner.D88
tevigrab -l -d 3 |$zsh_images
tevigrab -- -|-odd.d88
tevigrab disk.d88 |
tevigrab - |
tevigrab -x disk.d88 |$zsh_images
tevigrab disk.d88 -x |$zsh_images
tevigrab -lx disk.d88 |$zsh_images
tevigrab -xd 3 disk.d88 |$zsh_images
tevigrab -m -x disk.d88 |
tevigrab -dx disk.d88 |
tevigrab -- -x disk.d88 |
tevigrab --jobs 4 |$zsh_images
tevigrab -tqx disk.d88 |$zsh_images
EOF
)
# Completes each line on standard input; writes what compadd added for it into the file $1,
# then a line "--end--". $2: the folder of _tevigrab.
zsh_driver=$(cat <<'EOF'
zmodload zsh/zpty || exit 1
hits=$1
: >$hits
zpty z zsh -f -i || exit 1
zpty -w z "PS1= fpath=(${(q)2} \$fpath); autoload -Uz compinit; compinit -u -D"
# ^X begins other bindings too: zle would wait KEYTIMEOUT for a second key each time.
zpty -w z "unsetopt autolist beep; KEYTIMEOUT=1; hits=${(q)hits}"
zpty -w z 'compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi
  local -a added; builtin compadd -A added "$@"
  (( $#added )) && print -rl -- $added >>$hits
  builtin compadd "$@"
}'
zpty -w z 'finish() { print -r -- --end-- >>$hits; zle kill-whole-line; }'
zpty -w z 'zle -N finish; bindkey "^I" complete-word "^X" finish'
integer count=0 i
while IFS= read -r line; do
  zpty -w -n z "$line"$'\t\x18'
  count+=1
  for ((i = 0; i < 200; i++)); do
    (( $(grep -cx -- --end-- $hits) >= count )) && break
    sleep 0.05
  done
done
zpty -d z
EOF
)
if command -v zsh >/dev/null; then
  zsh --no-exec "$completions/_tevigrab" || fail "zsh -n _tevigrab"
  cut -d'|' -f1 <<<"$zsh_cases" | with_scratch_home zsh -f -c "$zsh_driver" zsh "$scratch/zsh-hits" "$completions"
  exec 3<"$scratch/zsh-hits"
  while IFS='|' read -r typed expected; do
    got=
    while IFS= read -r line <&3 && [[ $line != --end-- ]]; do got+=$line$'\n'; done
    got=$(sort -u <<<"${got%$'\n'}")
    eval "expected_words=($expected)"
    want=$(printf '%s\n' "${expected_words[@]}" | sort -u)
    [[ $got == "$want" ]] || fail "zsh [$typed]: expected
$want
but got
$got"
  done <<<"$zsh_cases"
  exec 3<&-
else
  echo "zsh is not installed: its completion was not checked"
fi

((failures == 0))
