#!/usr/bin/env bash
# Checks what a user gets from each release package, as the package and windows-package
# workflows made them: the Debian package's fields and files, its programs and manual pages
# unpacked into a scratch root (the glibc they need, their lower-case names, the shell
# completions where each shell looks, the page and its menu entry), lintian's verdict, the
# .tar.gz's tree, the Windows .zip's one folder, its programs under wine and the resources
# Windows reads from them, and the page as a release file of its own.
# Usage: packaging/check_packages.sh   after cmake --workflow --preset package and
# cmake --workflow --preset windows-package, both after cmake --workflow --preset web (needs
# desktop-file-utils, dpkg-dev, lintian, mandoc, groff, man-db,
# bash-completion, zsh, fish, unzip, wine, python3; .ci/run installs them)
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD

fail() {
  echo "check_packages: $*" >&2
  exit 1
}

# Says which check runs, and shows what is checked.
step() { printf '\n== %s\n' "$*"; }

# Fails unless the text in $2 equals the text in $3; $1 says what was compared.
expect_equal() {
  [[ $2 == "$3" ]] || fail "$1: expected
$3
but got
$2"
}

version=$(sed -n 's/^project(TeviTools VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ -n $version ]] || fail "no project version in CMakeLists.txt"
architecture=$(dpkg --print-architecture)
banner="TEVI-DOS File Extractor 070111 Lomvard"

deb=build/package/tevitools_${version}_${architecture}.deb
tgz=build/package/tevitools-${version}-linux-$(uname -m).tar.gz
zip_top=tevitools-${version}-win64
zip=build/windows/${zip_top}.zip
sample_image=$source/build/package/sample/sample.d88
built_page=build/web/tevigrab.html
release_page=build/package/tevigrab-${version}.html
for package in "$deb" "$tgz" "$zip" "$built_page" "$release_page"; do
  [[ -f $package ]] || fail "$package was not made: run the package and windows-package workflows first"
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Extracts the sample image with the TEVIGRAB command in "$@" into a fresh folder and checks
# the listing, the status and that the files are those the image was made from.
check_sample_extraction() {
  local out=$scratch/extracted-$1
  shift
  mkdir "$out"
  local listing status=0
  listing=$(cd "$out" && "$@" "$sample_image" </dev/null | tr -d '\r') || status=$?
  printf '%s\n' "$listing"
  expect_equal "status of the sample extraction" "$status" 0
  [[ $listing == "$banner"* && $listing == *complete. ]] || fail "unexpected listing"
  diff -r "$source/tests/sample" "$out" || fail "the extracted files differ from tests/sample"
}

step "Debian package $deb"
dpkg-deb -I "$deb"
field() { dpkg-deb -f "$deb" "$1"; }
expect_equal Package "$(field Package)" tevitools
expect_equal Version "$(field Version)" "$version"
expect_equal Architecture "$(field Architecture)" "$architecture"
expect_equal Section "$(field Section)" utils
maintainer_form='^[^<>]*[^<> ] <[^<>@ ]+@[^<>@ ]+>$'  # Name <e-mail address>
[[ $(field Maintainer) =~ $maintainer_form ]] ||
  fail "Maintainer is not \"Name <e-mail address>\": $(field Maintainer)"
(($(field Description | wc -l) >= 2)) || fail "no long description"
[[ $(field Depends) == *"libc6 (>="* && $(field Depends) == *libstdc++6* ]] ||
  fail "Depends does not name the libraries the programs link: $(field Depends)"
[[ $(field Depends) == *libarchive* ]] ||
  fail "Depends does not name libarchive, which TEVIGRAB loads for archives: $(field Depends)"
apt-get install --simulate -qq "./$deb" >/dev/null || fail "apt cannot install $deb here"

dpkg-deb -c "$deb"
expect_equal "files of the Debian package" \
  "$(dpkg-deb -c "$deb" | awk '{ $3 = $4 = $5 = ""; print }' | tr -s ' ' | sort)" "$(sort <<'EOF'
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/KZ2_Flip
-rwxr-xr-x root/root ./usr/bin/TEVIGRAB
lrwxrwxrwx root/root ./usr/bin/kz2flip -> KZ2_Flip
lrwxrwxrwx root/root ./usr/bin/tevigrab -> TEVIGRAB
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/applications/
-rw-r--r-- root/root ./usr/share/applications/tevigrab-page.desktop
drwxr-xr-x root/root ./usr/share/bash-completion/
drwxr-xr-x root/root ./usr/share/bash-completion/completions/
lrwxrwxrwx root/root ./usr/share/bash-completion/completions/TEVIGRAB -> tevigrab
-rw-r--r-- root/root ./usr/share/bash-completion/completions/tevigrab
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/tevitools/
-rw-r--r-- root/root ./usr/share/doc/tevitools/CHANGELOG.md
-rw-r--r-- root/root ./usr/share/doc/tevitools/README.md
-rw-r--r-- root/root ./usr/share/doc/tevitools/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/tevitools/copyright
drwxr-xr-x root/root ./usr/share/fish/
drwxr-xr-x root/root ./usr/share/fish/vendor_completions.d/
lrwxrwxrwx root/root ./usr/share/fish/vendor_completions.d/TEVIGRAB.fish -> tevigrab.fish
-rw-r--r-- root/root ./usr/share/fish/vendor_completions.d/tevigrab.fish
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/KZ2_Flip.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/TEVIGRAB.1.gz
lrwxrwxrwx root/root ./usr/share/man/man1/kz2flip.1.gz -> KZ2_Flip.1.gz
lrwxrwxrwx root/root ./usr/share/man/man1/tevigrab.1.gz -> TEVIGRAB.1.gz
drwxr-xr-x root/root ./usr/share/tevitools/
-rw-r--r-- root/root ./usr/share/tevitools/tevigrab.html
drwxr-xr-x root/root ./usr/share/zsh/
drwxr-xr-x root/root ./usr/share/zsh/vendor-completions/
-rw-r--r-- root/root ./usr/share/zsh/vendor-completions/_tevigrab
EOF
)"

step "lintian on $deb"
# Errors fail the check; warnings and lintian's information are shown.
lintian --fail-on error --display-info "$deb" || fail "lintian reports errors in $deb"

step "Programs and manual pages unpacked from the Debian package"
root=$scratch/root
dpkg-deb -x "$deb" "$root"
for program in TEVIGRAB KZ2_Flip; do
  ! readelf -S "$root/usr/bin/$program" | grep -q '\.symtab' || fail "$program is not stripped"
done

step "Symbol versions the programs need from the C and C++ libraries"
# The package installs on the oldest system it is for: Ubuntu 22.04 LTS, with glibc 2.35 and
# the C++ library of GCC 12 (GLIBCXX_3.4.30). Each program may need no later symbol version.
for program in TEVIGRAB KZ2_Flip; do
  for library in GLIBC:2.35 GLIBCXX:3.4.30; do
    name=${library%:*} limit=${library#*:}
    highest=$(objdump -T "$root/usr/bin/$program" | sed -n "s/.*\b${name}_\([0-9][0-9.]*\).*/\1/p" |
      sort -uV | tail -n 1)
    if [[ -z $highest ]]; then
      echo "$program: no ${name} symbol"
      continue
    fi
    echo "$program: ${name}_$highest at most"
    [[ $(printf '%s\n' "$highest" "$limit" | sort -V | tail -n 1) == "$limit" ]] ||
      fail "$program needs ${name}_$highest, later than ${name}_$limit: $(objdump -T "$root/usr/bin/$program" |
        grep -F "${name}_$highest")"
  done
done
# The lower-case names run the same programs and show the same manual pages.
for name in TEVIGRAB tevigrab; do
  expect_equal "$name --version" "$("$root/usr/bin/$name" --version)" "$banner
TEVIGRAB $version"
done
for name in KZ2_Flip kz2flip; do
  status=0
  shown=$("$root/usr/bin/$name" </dev/null) || status=$?
  expect_equal "$name without an archive" "$shown (status $status)" "KZ2暗号化ツール
ファイルが指定されていません (status 1)"
done
check_sample_extraction deb "$root/usr/bin/TEVIGRAB"
for names in TEVIGRAB:tevigrab KZ2_Flip:kz2flip; do
  expect_equal "man ${names#*:}" \
    "$(LC_ALL=C.UTF-8 MANWIDTH=80 man -M "$root/usr/share/man" "${names#*:}" 2>&1)" \
    "$(LC_ALL=C.UTF-8 MANWIDTH=80 man -M "$root/usr/share/man" "${names%:*}" 2>&1)"
done
echo "tevigrab and kz2flip run the programs; man tevigrab and man kz2flip show their pages"

# The pages are UTF-8: rendered in a UTF-8 locale whatever this machine's is.
for page in "$root"/usr/share/man/man1/*.1.gz; do
  [[ -L $page ]] && continue  # a lower-case name
  name=$(basename "$page" .gz)
  # gzip -9n: maximum compression (extra flags 02), and no file name or date (flags and
  # time 0), as Debian wants.
  expect_equal "gzip header of $name.gz" "$(head -c 9 "$page" | od -An -tx1 | tr -d ' \n')" \
    1f8b08000000000002
  text=$(zcat "$page")
  grep -q "^\.Os TeviTools $version\$" <<<"$text" || fail "$name does not carry version $version"
  lint=$(mandoc -Tlint -Wwarning "$page" 2>&1) || fail "mandoc -Tlint on $name: $lint"
  [[ -z $lint ]] || fail "mandoc -Tlint on $name: $lint"
  warnings=$(LC_ALL=C.UTF-8 groff -k -mandoc -ww -z -Tutf8 <<<"$text" 2>&1)
  [[ -z $warnings ]] || fail "groff on $name: $warnings"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man -l on $name: $warnings"
  # Quotes as a reader should see them: Qq over several words in one Pq renders each word's
  # quote left open and the closing ones piled up at the end ("written, "kept"").
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | sed 's/.\x08//g')
  broken=$(grep -nE '""|"[[:alpha:]]+, "' <<<"$rendered" || true)
  [[ -z $broken ]] || fail "$name renders broken quotes: $broken"
  echo "$name.gz: renders without warnings (mandoc -Tlint, groff -ww, man -l) or broken quotes"
done
# Every long option the program lists in its help heads an entry of the page's option list
# ("-l, --list", "-d N, --disk N", "--version").
page_text=$(mandoc -Tascii "$root/usr/share/man/man1/TEVIGRAB.1.gz" | sed 's/.\x08//g')
for option in $("$root/usr/bin/TEVIGRAB" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -qE -- "^     (-[A-Za-z]( [A-Za-z]+)?, )?$option( |\$)" <<<"$page_text" ||
    fail "TEVIGRAB.1 does not describe $option"
done

step "The page and its menu entry from the Debian package"
cmp "$root/usr/share/tevitools/tevigrab.html" "$built_page" || fail "the package's tevigrab.html is not the page built"
cmp "$release_page" "$built_page" || fail "$release_page is not the page built"
desktop=$root/usr/share/applications/tevigrab-page.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate finds faults in tevigrab-page.desktop"
expect_equal "what the menu entry runs" "$(sed -n 's/^Exec=//p' "$desktop")" \
  "xdg-open /usr/share/tevitools/tevigrab.html"
echo "tevigrab.html is the page built and $release_page; the menu entry opens it"

step "Shell completions from the Debian package, found where each shell looks"
share=$root/usr/share
for file in bash-completion/completions/tevigrab:tevigrab.bash zsh/vendor-completions/_tevigrab:_tevigrab \
  fish/vendor_completions.d/tevigrab.fish:tevigrab.fish; do
  cmp "$share/${file%:*}" "packaging/completions/${file#*:}" || fail "${file%:*} is not ${file#*:}"
done
# bash-completion loads a command's completion from the folders of XDG_DATA_DIRS when the
# command is first completed, by the name typed.
for command in TEVIGRAB tevigrab; do
  expect_equal "bash completion loaded for $command" \
    "$(XDG_DATA_DIRS=$share bash -c 'source /usr/share/bash-completion/bash_completion &&
      __load_completion "$1" && complete -p "$1"' bash "$command" 2>&1)" \
    "complete -F _tevigrab $command"
done
# fish too, from the vendor folder under each of XDG_DATA_DIRS, for a command on the PATH; a
# home of its own keeps the user's configuration out.
mkdir "$scratch/home"
for command in TEVIGRAB tevigrab; do
  expect_equal "fish completion of $command --dis" \
    "$(cd "$scratch" && env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$scratch/home" \
      XDG_DATA_DIRS="$share" PATH="$root/usr/bin:$PATH" fish -c 'complete -C "$argv[1] --dis"' "$command" |
      cut -f1)" "--disk
--disks"
done
# zsh reads its vendor folder where Debian's zsh puts it on fpath.
zsh -f -c 'print -l $fpath' | grep -qx /usr/share/zsh/vendor-completions ||
  fail "zsh does not look into /usr/share/zsh/vendor-completions"
expect_equal "the commands _tevigrab completes" "$(head -n 1 "$share/zsh/vendor-completions/_tevigrab")" \
  "#compdef tevigrab TEVIGRAB"
echo "bash and fish load them for TEVIGRAB and tevigrab; zsh's folder is on its fpath"

step "Archive $tgz"
tar -tzvf "$tgz"
mkdir "$scratch/tgz"
tar -xzf "$tgz" -C "$scratch/tgz"
expect_equal "top folder of $tgz" "$(ls -A "$scratch/tgz")" "$(basename "$tgz" .tar.gz)"
# The same tree, links as links, but for the Debian package's own change log and menu entry.
expect_equal "the .tar.gz against the Debian package" \
  "$(diff -r --no-dereference "$root/usr" "$scratch/tgz/$(basename "$tgz" .tar.gz)" 2>&1)" \
  "Only in $root/usr/share: applications
Only in $root/usr/share/doc/tevitools: changelog.gz"
echo "the same tree as the Debian package, without the Debian change log and menu entry"

step "Windows archive $zip"
unzip -l "$zip"
mkdir "$scratch/zip"
unzip -q "$zip" -d "$scratch/zip"
expect_equal "top folder of $zip" "$(ls -A "$scratch/zip")" "$zip_top"
top=$scratch/zip/$zip_top
expect_equal "files in $zip_top" "$(ls -A "$top")" "KZ2_Flip.exe
LICENCES.txt
README.txt
TEVIGRAB.exe
tevigrab.html"

readme=$top/README.txt
expect_equal "start of README.txt" "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" efbbbf
iconv -f UTF-8 -t UTF-8 "$readme" >/dev/null || fail "README.txt is not UTF-8"
expect_equal "README.txt lines ending in CR LF" "$(grep -c $'\r$' "$readme")" "$(wc -l <"$readme")"
grep -q "TeviTools $version for Windows" "$readme" || fail "README.txt does not name version $version"
for message in 処理が終了しました ファイルが指定されていません ファイルが違います \
  対象ファイルがないため処理を中止しました なんかエラーがおきました・・・; do
  grep -qF "$message" "$readme" || fail "README.txt lacks the message $message"
done
echo "README.txt: UTF-8 with a byte-order mark and CR LF line ends, version $version"
licences=$top/LICENCES.txt
for notice in "the mingw-w64 project" "mingw-w64-libraries/winpthreads" "Jean-loup Gailly and Mark Adler"; do
  grep -qF "$notice" "$licences" || fail "LICENCES.txt lacks the notice of $notice"
done
echo "LICENCES.txt: the notices of mingw-w64's runtime, winpthreads and zlib"

python3 packaging/check_windows_resources.py "$version" "$top/TEVIGRAB.exe" "$top/KZ2_Flip.exe"

step "TEVIGRAB.exe from the .zip under wine"
export WINEPREFIX=${WINEPREFIX:-$source/build/wineprefix} WINEDEBUG=-all
if [[ ! -d $WINEPREFIX ]]; then
  wineboot -i
  wineserver -w
fi
expect_equal "TEVIGRAB.exe --version" "$(wine "$top/TEVIGRAB.exe" --version </dev/null | tr -d '\r')" \
  "$banner
TEVIGRAB $version"
check_sample_extraction zip wine "$top/TEVIGRAB.exe"
# No wine session may outlive the checks: a later one would start on its display.
wineserver -w

cmp "$top/tevigrab.html" "$built_page" || fail "the .zip's tevigrab.html is not the page built"

step "All package checks passed: $deb, $tgz, $zip, $release_page"
