#!/usr/bin/env bash
# Builds every release file of this commit into dist/, with their SHA256SUMS
# (and the join page for server operators, web/join.html as the build fills it in):
#   VO4Launcher.exe, VO4Launcher-<version>-setup.exe, vo4launcher_<version>_<arch>.deb,
#   vo4launcher-<version>-1.x86_64.rpm, vo4launcher-<version>-linux-x86_64.tar.gz
# in fresh folders of its own, every option set here, never the developer's
# build/. The same commit gives the same bytes anywhere: file times come from
# SOURCE_DATE_EPOCH (the commit's time), and no build path, link time or
# filesystem detail goes into any file.
#   scripts/release.sh [--allow-dirty]
# With keys given (README, "Release"):
#   VO4_SIGN_CERT, VO4_SIGN_KEY          Authenticode: the exe, the uninstaller, the installer
#   VO4_SIGN_TSA_CERT, VO4_SIGN_TSA_KEY  an RFC 3161 time-stamp made with them (or VO4_SIGN_TSA_URL)
#   VO4_GPG_KEY                          dist/SHA256SUMS.asc, the RPM signed, and signed APT and RPM
#                                        repositories in dist/apt/ and dist/rpm/
#   VO4_RELEASE_URL                      winget manifests in dist/winget/ for files downloadable there
# And the project's release page that the manual page and the join page name,
# when not the build's own (VO4_RELEASE_PAGE in cmake/Posix.cmake):
#   VO4_RELEASE_PAGE
set -euo pipefail
cd "$(dirname "$0")/.."

allow_dirty=false
for argument in "$@"; do
  case $argument in
    --allow-dirty) allow_dirty=true ;;
    *) echo "usage: $0 [--allow-dirty]" >&2; exit 2 ;;
  esac
done

commit=$(git rev-parse --short HEAD)
dirty=$(git status --porcelain --untracked-files=normal -- . ':!dist')
# Files git was told not to look at (assume-unchanged: a lower-case tag;
# skip-worktree: S), whose changes git status never shows: each compared
# with the commit's by its bytes.
while IFS= read -r -d '' entry; do
  file=${entry#* }
  [[ ${entry%% *} =~ ^([a-z]|S)$ ]] || continue
  if [ ! -f "$file" ] || [ "$(git hash-object -- "$file")" != "$(git rev-parse ":$file")" ]; then
    dirty=$dirty${dirty:+$'\n'}" M $file (marked for git status not to look at it)"
  fi
done < <(git ls-files -v -z)
if [ -n "$dirty" ]; then
  if ! $allow_dirty; then
    echo "release: the work tree holds changes that commit $commit does not:" >&2
    printf '%s\n' "$dirty" >&2
    echo "Commit them first, or pass --allow-dirty to build them anyway." >&2
    exit 1
  fi
  echo "WARNING: these release files are NOT those of commit $commit; the work tree holds changes:"
  printf '%s\n' "$dirty"
fi

signing=false
if [ -n "${VO4_SIGN_CERT:-}" ] || [ -n "${VO4_SIGN_KEY:-}" ]; then
  [ -n "${VO4_SIGN_CERT:-}" ] && [ -n "${VO4_SIGN_KEY:-}" ] ||
    { echo "release: VO4_SIGN_CERT and VO4_SIGN_KEY go together" >&2; exit 2; }
  signing=true
fi
groups=(release)
$signing && groups+=(sign)
[ -n "${VO4_GPG_KEY:-}" ] && groups+=(repo)
scripts/install-deps.sh "${groups[@]}"

SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Every option that changes what is built, set here whatever a cache holds.
options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DVO4_SANITIZE=OFF -DVO4_FUZZ=OFF -DVO4_BENCH=OFF
  -DVO4_WERROR=ON)
# The POSIX builds' own: the files that name the release page.
posix_options=()
[ -n "${VO4_RELEASE_PAGE:-}" ] && posix_options=(-DVO4_RELEASE_PAGE="$VO4_RELEASE_PAGE")
sign_option=(-DVO4_SIGN_SCRIPT=)
if $signing; then
  sign_option=(-DVO4_SIGN_SCRIPT="$PWD/scripts/sign-exe.sh")
  echo "== Signing with $VO4_SIGN_CERT$([ -n "${VO4_SIGN_TSA_CERT:-}${VO4_SIGN_TSA_URL:-}" ] && echo ', time-stamped')"
else
  echo "== Unsigned: no VO4_SIGN_CERT and VO4_SIGN_KEY given"
fi

cmake --preset win32 -B "$work/win32" "${options[@]}" -DVO4_PACKAGE=OFF "${sign_option[@]}" >/dev/null
# The version as the build has it.
version=$(cat "$work/win32/version.txt")
arch=$(dpkg --print-architecture)
exe=VO4Launcher.exe setup=VO4Launcher-$version-setup.exe deb=vo4launcher_${version}_$arch.deb
archive=vo4launcher-$version-linux-x86_64.tar.gz rpm=vo4launcher-$version-1.x86_64.rpm
echo "== $exe and $setup"
cmake --build "$work/win32" --target installer -j "$(nproc)" >/dev/null
echo "== $deb, $rpm and $archive"
cmake --preset deb -B "$work/deb" "${options[@]}" "${posix_options[@]}" -DVO4_PACKAGE=ON >/dev/null
# The portable archive's program, static, comes from the same build: it runs
# on any x86-64 Linux, whatever C library it has.
cmake --build "$work/deb" --target deb rpm archive -j "$(nproc)" >/dev/null
mkdir "$work/deb-contents"
dpkg-deb -x "$work/deb/$deb" "$work/deb-contents"
scripts/check-elf.sh "$work/deb-contents/usr/bin/vo4launcher"
if LC_ALL=C readelf -d "$work/deb/static/vo4launcher" 2>/dev/null | grep -q NEEDED ||
  ! LC_ALL=C readelf -h "$work/deb/static/vo4launcher" | grep -q 'Type: *DYN'; then
  echo "release: the archive's program is not static and position-independent" >&2
  exit 1
fi

if [ -n "${VO4_GPG_KEY:-}" ]; then
  # A fixed signing time, so that the same key gives the same bytes: the
  # commit's, or the key's own when the key is younger than the commit.
  signed_at=$SOURCE_DATE_EPOCH
  for created in $(gpg --batch --with-colons --list-keys "$VO4_GPG_KEY" | awk -F: '/^(pub|sub):/ {print $6}'); do
    [ "$created" -gt "$signed_at" ] && signed_at=$created
  done
  gpg_sign() { # OPTIONS...
    gpg --batch --yes --quiet --local-user "$VO4_GPG_KEY" --digest-algo SHA256 \
      --faked-system-time "$signed_at!" "$@"
  }
  echo "== $rpm signed"
  # The signature goes into the package itself, before the sums are taken.
  rpmsign --addsign --define "_gpg_name $VO4_GPG_KEY" --define "__gpg $(command -v gpg)" \
    --define "_gpg_sign_cmd_extra_args --batch --digest-algo SHA256 --faked-system-time $signed_at!" \
    "$work/deb/$rpm" >"$work/rpmsign.log" 2>&1 || { cat "$work/rpmsign.log" >&2; exit 1; }
fi

# Only this commit's files: nothing of an earlier run or version stays.
rm -rf dist
mkdir dist
# The join page for server operators links to exactly these files.
join=$work/deb/generated/join.html
for file in "$setup" "$deb" "$rpm" "$archive"; do
  grep -q "href=\"$file\"" "$join" || {
    echo "release: web/join.html does not link to $file (change its file names with the version)" >&2
    exit 1
  }
done
cp "$work/win32/$exe" "$work/win32/$setup" "$work/deb/$deb" "$work/deb/$rpm" "$work/deb/$archive" "$join" dist/
(cd dist && sha256sum -- "$exe" "$setup" "$deb" "$rpm" "$archive" join.html >SHA256SUMS)

if [ -n "${VO4_GPG_KEY:-}" ]; then
  echo "== SHA256SUMS.asc, the APT repository dist/apt/ and the RPM repository dist/rpm/"
  gpg_sign --armor --detach-sign --output dist/SHA256SUMS.asc dist/SHA256SUMS
  repo=dist/apt
  mkdir -p "$repo/pool/main" "$repo/dists/stable/main/binary-$arch"
  cp "dist/$deb" "$repo/pool/main/"
  (cd "$repo" && apt-ftparchive packages pool >"dists/stable/main/binary-$arch/Packages")
  gzip -9nk "$repo/dists/stable/main/binary-$arch/Packages"
  apt-ftparchive -o APT::FTPArchive::Release::Origin="VO4 Launcher" -o APT::FTPArchive::Release::Label="VO4 Launcher" \
    -o APT::FTPArchive::Release::Suite=stable -o APT::FTPArchive::Release::Codename=stable \
    -o APT::FTPArchive::Release::Architectures="$arch" -o APT::FTPArchive::Release::Components=main \
    release "$repo/dists/stable" >"$work/Release"
  # The commit's time, not the clock's.
  sed "s/^Date: .*/Date: $(LC_ALL=C date -u -R -d "@$SOURCE_DATE_EPOCH")/" "$work/Release" >"$repo/dists/stable/Release"
  gpg_sign --clearsign --output "$repo/dists/stable/InRelease" "$repo/dists/stable/Release"
  gpg_sign --armor --detach-sign --output "$repo/dists/stable/Release.gpg" "$repo/dists/stable/Release"
  gpg --batch --export "$VO4_GPG_KEY" >"$repo/vo4launcher-archive-keyring.gpg"

  # What dnf and zypper take: repodata/ with a signed repomd.xml, every time
  # in it the commit's.
  repo=dist/rpm
  mkdir -p "$repo"
  cp "dist/$rpm" "$repo/"
  touch -d "@$SOURCE_DATE_EPOCH" "$repo/$rpm"
  createrepo_c --quiet --no-database --general-compress-type=gz --revision "$SOURCE_DATE_EPOCH" \
    --set-timestamp-to-revision "$repo" >/dev/null
  gpg_sign --armor --detach-sign --output "$repo/repodata/repomd.xml.asc" "$repo/repodata/repomd.xml"
  gpg --batch --armor --export "$VO4_GPG_KEY" >"$repo/RPM-GPG-KEY-vo4launcher"
else
  echo "== No VO4_GPG_KEY: SHA256SUMS and the RPM unsigned, no APT or RPM repository"
fi

if [ -n "${VO4_RELEASE_URL:-}" ]; then
  echo "== winget manifests for $VO4_RELEASE_URL"
  scripts/winget-manifests.py "dist/$setup" "$version" "$(git log -1 --format=%cs)" "$VO4_RELEASE_URL" dist/winget
fi

echo "== dist/ (commit $commit)"
(cd dist && find . -type f | LC_ALL=C sort | sed 's|^\./||')
cat dist/SHA256SUMS
