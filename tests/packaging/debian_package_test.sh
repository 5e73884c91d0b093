#!/usr/bin/env bash
# Builds the Debian package of a build folder, unpacks it into a scratch root, checks that it holds
# the program, every desktop file, the copyright file and the changelog, that its dependencies name
# the toolkit and its Maintainer an address, then starts the unpacked program. Usage: debian_package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; exit 1; }
package=$(find "$scratch/out" -maxdepth 1 -name 'mailferry_*.deb')
[ -n "$package" ] || { echo "no package in $scratch/out"; cat "$scratch/cpack.log"; exit 1; }

failed=0
dpkg-deb --contents "$package" | awk '{print $6}' | sed 's|^\./|/|' >"$scratch/files"
for file in \
    /usr/bin/mailferry \
    /usr/share/applications/com.vantrel.mailferry.desktop \
    /usr/share/metainfo/com.vantrel.mailferry.metainfo.xml \
    /usr/share/man/man1/mailferry.1.gz \
    /usr/share/doc/mailferry/copyright \
    /usr/share/doc/mailferry/changelog.gz \
    /usr/share/icons/hicolor/scalable/apps/mailferry.svg \
    /usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/mailferry.png
do
    grep -qxF "$file" "$scratch/files" || { echo "missing from the package: $file"; failed=1; }
done

depends=$(dpkg-deb --field "$package" Depends)
for library in libqt6widgets6 libqt6core6 libssl3 libc6; do
    [[ "$depends" == *"$library "* ]] || { echo "Depends lacks $library: $depends"; failed=1; }
done

dpkg-deb -x "$package" "$scratch/root"
said=$("$scratch/root/usr/bin/mailferry" --version)
[ "$said" = "mailferry $version" ] || { echo "unpacked program said: $said"; failed=1; }
gzip -dc "$scratch/root/usr/share/man/man1/mailferry.1.gz" | grep -q '^\.TH MAILFERRY 1 ' ||
    { echo "the manual page does not unpack"; failed=1; }
# The changelog's newest entry is this version, and the copyright file is in Debian's format.
changelog_version=$(gzip -dc "$scratch/root/usr/share/doc/mailferry/changelog.gz" | sed -n '1s/^mailferry (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$version" ] || { echo "the changelog's newest entry is '$changelog_version'"; failed=1; }
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$scratch/root/usr/share/doc/mailferry/copyright" || { echo "the copyright file lacks its Format line"; failed=1; }
maintainer=$(dpkg-deb --field "$package" Maintainer)
[[ "$maintainer" =~ \<[^@\>]+@[^@\>]+\>$ ]] || { echo "Maintainer without an e-mail address: $maintainer"; failed=1; }

[ "$failed" -eq 0 ] && echo "$(basename "$package"): $(wc -l <"$scratch/files") entries, Depends: $depends"
exit "$failed"
