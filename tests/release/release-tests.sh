#!/usr/bin/env bash
# The release command, from a clean clone of this commit, checked as a
# player's Windows, apt and dnf would take its files:
#   1. reprotest: two unsigned releases under every variation this machine
#      allows (build path, time, time zone, locale, umask, environment, home,
#      file ordering through FUSE, kernel name, host name, CPUs; one of them
#      with TMPDIR on tmpfs) give the same bytes; diffoscope shows any change;
#   2. a signed release with throw-away keys made here: Authenticode on the
#      exe, the installer and the uninstaller as installed (under Wine), a
#      time-stamp, the signed checksums, the APT repository, the signed RPM
#      and its repository as dnf takes it, the winget manifests;
#   3. what the release refuses or leaves behind: a dirty tree, an earlier
#      version's files, a sanitizer build folder, another release page.
# reprotest's control is the first release, built here; its varied build
# runs beside the others. Those others take what the control compiled from
# a compiler cache, as their point is what is signed, refused or left
# behind: the varied build, which uses no cache, is what shows that the
# compiler's output is the same each time.
#   release-tests.sh WINE_PREFIX    a booted prefix (the win32 preset's)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
prefix=$(realpath "$1")
work=$(mktemp -d)
reprotest_group=
trap '[ -z "$reprotest_group" ] || kill -- "-$reprotest_group" 2>/dev/null || true
  "$top/scripts/wine-run.sh" --stop "$prefix" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

. "$top/tests/check.sh"
# Where the time goes, for whoever makes it shorter.
started=$SECONDS
took() { echo "   ($((SECONDS - started)) s since the start)"; }

git clone -q "$top" "$work/clone at a path"
clone=$work/clone\ at\ a\ path
# The releases after the first compile only what changed since.
cached() {
  CCACHE_DIR=$work/ccache CCACHE_TEMPDIR=$work/ccache-tmp CMAKE_CXX_COMPILER_LAUNCHER=ccache "$@"
}

echo "== 1. reprotest"
# The control: an unsigned release, laid out as reprotest keeps its builds,
# with the umask, time zone and locale that reprotest gives its own control.
unsigned=$work/control/source-root/dist
if (cd "$clone" && unset LC_ALL && export TZ=GMT+12 LANG=C.UTF-8 LANGUAGE=en_US:en && umask 0022 &&
  cached scripts/release.sh) >"$work/control.log" 2>&1; then
  mkdir -p "$unsigned"
  cp -a "$clone/dist/." "$unsigned/"
else
  fail "an unsigned release"
  tail -30 "$work/control.log"
fi
took
# The varied build, from a clone of its own, in a process group of its own
# (set -m) so that an early end takes its build too; its result is below,
# after 3.
git clone -q "$top" "$work/reprotest clone"
set -m
(cd "$work/reprotest clone" && exec reprotest --verbosity 1 --store-dir "$work/reprotest" \
  --control-build "$work/control" --min-cpus "$(nproc)" \
  --vary=-user_group --vary=environment.variables+=TMPDIR=/dev/shm \
  -s . 'scripts/release.sh' 'dist/*') >"$work/reprotest.log" 2>&1 &
reprotest_group=$!
set +m

echo "== 2. a signed release"
keys=$work/keys
mkdir -p "$keys"
(
  cd "$keys"
  # Valid long before the commit's time, which is the signing time.
  at() { faketime '2001-01-01 00:00:00' "$@" 2>/dev/null; }
  at openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 36500 -subj "/CN=VO4 Test Root" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
  for who in signer tsa; do
    at openssl req -newkey rsa:2048 -nodes -keyout $who.key -out $who.csr -subj "/CN=VO4 Test $who"
  done
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >signer.ext
  printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=critical,timeStamping\n' >tsa.ext
  for who in signer tsa; do
    at openssl x509 -req -in $who.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 36500 -extfile $who.ext -out $who.pem
    cat $who.pem ca.pem >$who-chain.pem
  done
)
export GNUPGHOME=$work/gnupg
mkdir -m 700 "$GNUPGHOME"
gpg --batch --quiet --passphrase '' --faked-system-time '20010101T000000!' \
  --quick-gen-key "VO4 Test Archive <archive@vo4launcher.invalid>" ed25519 sign never 2>/dev/null
gpg_key=$(gpg --batch --list-keys --with-colons | awk -F: '/^fpr/ {print $10; exit}')

signed_release() { # OUT_DIR [with a time-stamp]
  (cd "$clone" && VO4_SIGN_CERT="$keys/signer-chain.pem" VO4_SIGN_KEY="$keys/signer.key" \
    VO4_SIGN_TSA_CERT=${2:+$keys/tsa-chain.pem} VO4_SIGN_TSA_KEY=${2:+$keys/tsa.key} \
    VO4_GPG_KEY="$gpg_key" VO4_RELEASE_URL=https://downloads.vo4launcher.invalid/1.00 \
    cached scripts/release.sh >"$work/release.log" 2>&1) || { tail -30 "$work/release.log"; return 1; }
  rm -rf "$1"
  cp -a "$clone/dist" "$1"
}
took
signed_release "$work/signed" || fail "a signed release"
signed_release "$work/signed-again" || fail "a second signed release"
signed_release "$work/stamped" stamp || fail "a signed and time-stamped release"
signed=$work/signed stamped=$work/stamped
setup=$(cd "$signed" && ls VO4Launcher-*-setup.exe)
deb=$(cd "$signed" && ls vo4launcher_*.deb)

verify() { osslsigncode verify -CAfile "$keys/ca.pem" -TSA-CAfile "$keys/ca.pem" -in "$1"; }
stamped_ok() {
  local report
  report=$(verify "$1")
  [[ $report == *"Timestamp Server Signature verification: ok"* ]]
}
for file in VO4Launcher.exe "$setup"; do
  expect "Authenticode signature of $file verifies" verify "$signed/$file"
  expect "time-stamp of $file is there and verifies" stamped_ok "$stamped/$file"
  cp "$signed/$file" "$work/changed.exe"
  printf 'X' | dd of="$work/changed.exe" bs=1 seek=4096 conv=notrunc 2>/dev/null
  expect_not "a one-byte change to $file fails verification" verify "$work/changed.exe"
done
osslsigncode remove-signature -in "$signed/VO4Launcher.exe" -out "$work/stripped.exe" >/dev/null
expect "the exe without its signature is the unsigned exe of the same commit" cmp "$work/stripped.exe" "$unsigned/VO4Launcher.exe"
expect "the same key gives the same signed files" diff -r "$signed" "$work/signed-again"

# The uninstaller as the installer puts it on disk.
# No blank in it: Wine quotes an argument with one, and NSIS takes /D= unquoted only.
target='C:\users\Public\VO4-release-test'
expect "the signed installer installs under Wine" "$top/scripts/wine-run.sh" "$prefix" "$stamped/$setup" /S "/D=$target"
uninstaller="$prefix/drive_c/users/Public/VO4-release-test/VO4Launcher-uninstall.exe"
expect "the installed uninstaller's signature verifies" verify "$uninstaller"
expect "the installed uninstaller is time-stamped" stamped_ok "$uninstaller"
expect "the installed program's signature verifies" verify "$prefix/drive_c/users/Public/VO4-release-test/VO4Launcher.exe"
"$top/scripts/wine-run.sh" "$prefix" "$prefix/drive_c/users/Public/VO4-release-test/VO4Launcher-uninstall.exe" /S \
  "_?=$target" >/dev/null 2>&1 || true
rm -rf "$prefix/drive_c/users/Public/VO4-release-test"

# Signed checksums.
gpg --batch --export "$gpg_key" >"$work/public.gpg"
gpgv_check() { gpgv --keyring "$work/public.gpg" "$@"; }
expect "gpg --verify SHA256SUMS.asc passes" gpgv_check "$signed/SHA256SUMS.asc" "$signed/SHA256SUMS"
expect "the sums match the files" sh -c "cd '$signed' && sha256sum -c --quiet SHA256SUMS"
sed 's/^./0/' "$signed/SHA256SUMS" >"$work/SHA256SUMS"
expect_not "a changed SHA256SUMS fails gpg --verify" gpgv_check "$signed/SHA256SUMS.asc" "$work/SHA256SUMS"

# The APT repository, as a user's apt takes it: private Dir:: settings, a
# signed-by source line, no root needed.
apt_root() { # REPO_DIR STATE_DIR
  local repo=$1 state=$2
  rm -rf "$state"
  mkdir -p "$state/etc/apt/apt.conf.d" "$state/etc/apt/preferences.d" "$state/etc/apt/sources.list.d" \
    "$state/etc/apt/trusted.gpg.d" "$state/lists/partial" "$state/cache/archives/partial" "$state/dpkg"
  : >"$state/dpkg/status"
  echo "deb [signed-by=$repo/vo4launcher-archive-keyring.gpg] file:$repo stable main" >"$state/etc/apt/sources.list"
}
apt_run() { # STATE_DIR apt-get|apt-cache ARGS...
  local state=$1 tool=$2
  shift 2
  "$tool" -o Dir="$state/" -o Dir::Etc="$state/etc/apt/" -o Dir::State::Lists="$state/lists" \
    -o Dir::Cache="$state/cache" -o Dir::State::status="$state/dpkg/status" -o Debug::NoLocking=1 \
    -o APT::Sandbox::User=root -o Acquire::Languages=none "$@"
}
candidate() { # STATE VERSION: whole output first, so that no early exit of grep fails the pipe
  local policy
  policy=$(apt_run "$1" apt-cache policy vo4launcher)
  echo "$policy"
  [[ $policy == *"Candidate: $2"* ]]
}
tampered_taken() { apt_run "$1" apt-get update -q && candidate "$1" 1.01; }
apt_root "$signed/apt" "$work/apt"
expect "apt-get update takes the signed repository" apt_run "$work/apt" apt-get update -q
expect "apt finds vo4launcher 1.00" candidate "$work/apt" 1.00
mkdir -p "$work/download"
(cd "$work/download" && apt_run "$work/apt" apt-get download -q vo4launcher >/dev/null 2>&1) || true
expect "apt-get download gets the same bytes as dist/" cmp "$work/download/$deb" "$signed/$deb"
cp -a "$signed/apt" "$work/tampered"
sed -i 's/^Version: 1.00$/Version: 1.01/' "$work/tampered/dists/stable/main/binary-"*/Packages
apt_root "$work/tampered" "$work/apt-tampered"
expect_not "a tampered Packages file is refused" tampered_taken "$work/apt-tampered"

# The RPM, signed in place: rpm -K with the release key, and the same
# package as the unsigned release's but for the signature.
rpm_file=$(cd "$signed" && ls vo4launcher-*.rpm)
gpg --batch --armor --export "$gpg_key" >"$work/public.asc"
rpm --dbpath "$work/rpmdb-empty" --initdb
rpm --dbpath "$work/rpmdb" --initdb
rpm --dbpath "$work/rpmdb" --import "$work/public.asc"
rpm_k() { # DB FILE
  local said
  said=$(rpm --dbpath "$1" -K "$2" 2>&1)
  echo "$said"
  [ "$said" = "$2: digests signatures OK" ]
}
expect "rpm -K with the release key passes" rpm_k "$work/rpmdb" "$signed/$rpm_file"
expect_not "rpm -K without the key does not pass" rpm_k "$work/rpmdb-empty" "$signed/$rpm_file"
cp "$signed/$rpm_file" "$work/changed.rpm"
printf 'X' | dd of="$work/changed.rpm" bs=1 seek=20000 conv=notrunc 2>/dev/null
expect_not "a one-byte change to the RPM fails rpm -K" rpm_k "$work/rpmdb" "$work/changed.rpm"
rpm_digests() { rpm -qp --nosignature --qf '%{SHA256HEADER} %{PAYLOADDIGEST}' "$1"; }
check "the signed RPM's header and payload are the unsigned one's" \
  "$(rpm_digests "$signed/$rpm_file")" "$(rpm_digests "$unsigned/$rpm_file")"

# The RPM repository as a player's dnf takes it, with the .repo file the
# README shows: both the metadata's and the package's signature checked.
dnf_root() { # REPO_DIR STATE_DIR
  rm -rf "$2"
  mkdir -p "$2/root" "$2/repos"
  printf '[vo4launcher]\nname=VO4 Launcher\nbaseurl=file://%s\nenabled=1\ngpgcheck=1\nrepo_gpgcheck=1\ngpgkey=file://%s\n' \
    "$1" "$1/RPM-GPG-KEY-vo4launcher" >"$2/repos/vo4launcher.repo"
}
dnf_run() { # STATE_DIR ARGS...
  local state=$1
  shift
  dnf -y -q --installroot="$state/root" --setopt=reposdir="$state/repos" --setopt=cachedir="$state/cache" \
    --setopt=skip_if_unavailable=False --releasever=1 --disableplugin='*' "$@"
}
dnf_root "$signed/rpm" "$work/dnf"
check "dnf finds vo4launcher 1.00 in the signed repository" \
  "$(dnf_run "$work/dnf" repoquery --qf '%{name} %{version} %{arch}' vo4launcher 2>/dev/null)" "vo4launcher 1.00 x86_64"
location=$(dnf_run "$work/dnf" repoquery --location vo4launcher 2>/dev/null)
expect "the repository's package is the release's" cmp "${location#file://}" "$signed/$rpm_file"
expect "rpm -K passes on the repository's package" rpm_k "$work/rpmdb" "${location#file://}"
cp -a "$signed/rpm" "$work/rpm-tampered"
sed -i 's|<revision>[0-9]*</revision>|<revision>1</revision>|' "$work/rpm-tampered/repodata/repomd.xml"
dnf_root "$work/rpm-tampered" "$work/dnf-tampered"
expect_not "a tampered repomd.xml is refused" dnf_run "$work/dnf-tampered" repoquery vo4launcher

# The winget manifests, against the built installer.
expect "the winget manifests parse and match the installer" python3 - "$signed" "$setup" <<'PY'
import glob, hashlib, os, re, sys, yaml
dist, setup = sys.argv[1:3]
docs = {os.path.basename(p): yaml.safe_load(open(p)) for p in glob.glob(os.path.join(dist, "winget", "*.yaml"))}
ident = "VO4LauncherDevelopers.VO4Launcher"
version, installer, locale = docs[ident + ".yaml"], docs[ident + ".installer.yaml"], docs[ident + ".locale.en-US.yaml"]
assert re.fullmatch(r"[^.\s]+\.[^.\s]+", ident)
for doc in (version, installer, locale):
    assert doc["PackageIdentifier"] == ident and doc["ManifestVersion"] == "1.10.0" and doc["PackageVersion"] == "1.00"
entry = installer["Installers"][0]
assert entry["InstallerSha256"] == hashlib.sha256(open(os.path.join(dist, setup), "rb").read()).hexdigest().upper()
assert entry["InstallerUrl"] == "https://downloads.vo4launcher.invalid/1.00/" + setup and entry["Architecture"] == "x86"
assert installer["InstallerType"] == "nullsoft" and installer["Scope"] == "user"
assert installer["InstallerSwitches"]["Silent"] == "/S" and installer["UpgradeBehavior"] == "install"
assert installer["Protocols"] == ["vo4"] and installer["ProductCode"] == "VO4Launcher"
assert re.fullmatch(r"\d{4}-\d{2}-\d{2}", str(installer["ReleaseDate"]))
assert locale["Publisher"] and locale["License"] == "MIT" and locale["ShortDescription"]
PY

took
echo "== 3. what the release refuses or leaves behind"
# A version bump, and a sanitizer configure of the developer's deb folder;
# then a change left uncommitted: refused, then built with --allow-dirty and
# another release page (one release build for the four).
(cd "$clone" && sed -i 's/^project(VO4Launcher VERSION 1\.0\.0\.0/project(VO4Launcher VERSION 1.1.0.0/' CMakeLists.txt &&
  sed -i 's/1\.00/1.01/g' web/join.html &&
  git -c user.name=t -c user.email=t@example.org commit -qam "version bump" &&
  cmake --preset deb -DVO4_SANITIZE=ON >/dev/null) || fail "a version bump committed"
# A change git status is told not to show (skip-worktree) is a change all the same.
(cd "$clone" && echo "// hidden" >>src/platform/Text.cpp && git update-index --skip-worktree src/platform/Text.cpp)
(cd "$clone" && scripts/release.sh) >"$work/hidden.log" 2>&1 && fail "a change hidden from git status is refused" ||
  { grep -q 'src/platform/Text.cpp' "$work/hidden.log" && ok "a change hidden from git status is refused, and named" ||
    fail "the hidden change is named"; }
(cd "$clone" && git update-index --no-skip-worktree src/platform/Text.cpp && git checkout -q src/platform/Text.cpp)
echo "# changed" >>"$clone/README.md"
(cd "$clone" && scripts/release.sh) >"$work/dirty.log" 2>&1 && fail "a dirty tree is refused" ||
  { grep -q 'README.md' "$work/dirty.log" && ok "a dirty tree is refused, and the change named" || fail "the change is named"; }
elsewhere=https://elsewhere.vo4launcher.invalid/all-releases/
if (cd "$clone" && VO4_RELEASE_PAGE=$elsewhere cached scripts/release.sh --allow-dirty) >"$work/bump.log" 2>&1; then
  grep -q 'NOT those of commit' "$work/bump.log" && ok "--allow-dirty builds, and says the files are not the commit's" ||
    fail "--allow-dirty"
else
  fail "a release after a version bump, with --allow-dirty"
  tail -20 "$work/bump.log"
fi
(cd "$clone" && git checkout -q README.md)
expect "after a version bump only the new files are in dist/" sh -c \
  "cd '$clone/dist' && [ \"\$(LC_ALL=C ls | tr '\n' ' ')\" = 'SHA256SUMS VO4Launcher-1.01-setup.exe VO4Launcher.exe join.html vo4launcher-1.01-1.x86_64.rpm vo4launcher-1.01-linux-x86_64.tar.gz vo4launcher_1.01_amd64.deb ' ] && ! grep -q '1\.00' SHA256SUMS"
mkdir "$work/bumped"
dpkg-deb -x "$clone/dist/vo4launcher_1.01_amd64.deb" "$work/bumped"
expect "after a sanitizer configure of build/deb the release still needs only the C library" \
  "$top/scripts/check-elf.sh" "$work/bumped/usr/bin/vo4launcher"
mkdir "$work/portable"
tar -xzf "$clone/dist/vo4launcher-1.01-linux-x86_64.tar.gz" -C "$work/portable"
expect "the portable archive's program is there and needs no library at all" \
  sh -c "p='$work/portable/vo4launcher-1.01/bin/vo4launcher'; test -x \"\$p\" && ! LC_ALL=C readelf -d \"\$p\" | grep -q NEEDED"

# Every file of the release that names the release page: the manual page
# in each package and in the archive, and the join page.
mkdir "$work/rpm-contents"
(cd "$work/rpm-contents" && rpm2cpio "$clone/dist/vo4launcher-1.01-1.x86_64.rpm" | cpio -idm --quiet) ||
  fail "the RPM unpacks"
names_release_page() { # PAGE OTHER FILE...
  local page=$1 other=$2 file text
  shift 2
  for file in "$@"; do
    case $file in *.gz) text=$(zcat "$file") ;; *) text=$(cat "$file") ;; esac
    [[ $text == *"$page"* && $text != *"$other"* ]] || { echo "$file: not $page alone"; return 1; }
  done
}
expect "VO4_RELEASE_PAGE given, the release's manual pages and its join page name that release page alone" \
  names_release_page "$elsewhere" https://vo4launcher.invalid/releases/ "$clone/dist/join.html" \
  "$work/bumped/usr/share/man/man1/vo4launcher.1.gz" "$work/rpm-contents/usr/share/man/man1/vo4launcher.1.gz" \
  "$work/portable/vo4launcher-1.01/share/man/man1/vo4launcher.1.gz"
took

echo "== 1. reprotest: the varied build against the control"
if wait "$reprotest_group"; then
  ok "reprotest: the same bytes under every variation ($(grep -o 'vary [a-z_]*' "$work/reprotest.log" | sort -u |
    sed 's/vary //' | tr '\n' ' '))"
  sed -n 's/^\([0-9a-f]\{64\}\)  \.\/dist\/\(.*\)/  \1  \2/p' "$work/reprotest.log"
else
  fail "reprotest"
  grep -v 'setlocale\|^perl: \|^\s' "$work/reprotest.log" | tail -60
fi
reprotest_group=
took

exit $((failures > 0))
