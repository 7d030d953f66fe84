#!/usr/bin/env bash
# Makes one product's Debian package with dpkg-deb, and the update file that carries it.
# Arguments: code, display name, description, run mode (yerel|bulut), version, the built
# executable, the source tree, a work folder, the output folder, the maintainer.
# Output: <output>/vorlek-<code>_<version>_amd64.deb and <output>/<code>/guncelleme-<version>.run
set -euo pipefail
umask 022

kod=$1 ad=$2 aciklama=$3 kip=$4 surum=$5 program=$6 kaynak=$7 is=$8 cikti=$9 sorumlu=${10}
paket="vorlek-$kod"
deb="${paket}_${surum}_amd64.deb"
linux="$kaynak/paket/linux"
kok="$is/kok"

rm -rf "$is"
mkdir -p "$kok/DEBIAN" "$kok/opt/vorlek/$kod" "$kok/usr/bin" "$kok/usr/share/applications" \
  "$kok/usr/lib/udev/rules.d" "$kok/usr/share/doc/$paket" "$kok/usr/share/lintian/overrides" \
  "$cikti/$kod"

# The program, stripped, and the application folder of a local product.
install -m 0755 "$program" "$kok/opt/vorlek/$kod/$kod"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$kok/opt/vorlek/$kod/$kod"
ln -s "/opt/vorlek/$kod/$kod" "$kok/usr/bin/$kod"
# The EGL vendor library that the window's web processes start with, and its vendor file.
egl="$(dirname "$program")/libvorlek_egl.so"
if [ -f "$egl" ]; then
  install -D -m 0644 "$egl" "$kok/opt/vorlek/$kod/lib/libvorlek_egl.so"
  strip --strip-unneeded --remove-section=.comment "$kok/opt/vorlek/$kod/lib/libvorlek_egl.so"
  printf '{\n    "file_format_version" : "1.0.0",\n    "ICD" : {\n        "library_path" : "%s"\n    }\n}\n' \
    "/opt/vorlek/$kod/lib/libvorlek_egl.so" >"$kok/opt/vorlek/$kod/lib/vorlek_egl.json"
fi
if [ "$kip" != "bulut" ]; then
  cp -r "$kaynak/app" "$kok/opt/vorlek/$kod/app"
  find "$kok/opt/vorlek/$kod/app" -name '.git*' -exec rm -rf {} +
  find "$kok/opt/vorlek/$kod/app" -type d -exec chmod 0755 {} +
  find "$kok/opt/vorlek/$kod/app" -type f -exec chmod 0644 {} +
fi

# The menu entry, with the icon in every hicolor size made from the one drawing.
alan() { sed -e "s|@KOD@|$kod|g" -e "s|@AD@|$ad|g" -e "s|@ACIKLAMA@|$aciklama|g" \
  -e "s|@SORUMLU@|$sorumlu|g" "$@"; }
if [ "$kod" = "quenda" ]; then
  kategoriler="Network;Email;" kelimeler="e-posta;posta;eposta;mail;" exec_ek=" %u"
  mime="MimeType=x-scheme-handler/mailto;"
else
  kategoriler="Office;Finance;" kelimeler="kasa;satış;muhasebe;market;" exec_ek="" mime=""
fi
alan "$linux/urun.desktop.in" | sed -e "s|@KATEGORILER@|$kategoriler|" \
  -e "s|@ANAHTAR_KELIMELER@|$kelimeler|" -e "s|@EXEC_EK@|$exec_ek|" -e "s|@MIME@|$mime|" \
  | sed -e '/^$/d' >"$kok/usr/share/applications/$paket.desktop"
# The service panel as an entry of its own beside the product's, in the same categories.
alan "$linux/servis.desktop.in" | sed -e "s|@KATEGORILER@|$kategoriler|" \
  >"$kok/usr/share/applications/$paket-servis.desktop"
for boy in 16 22 24 32 48 64 128 256 512; do
  d="$kok/usr/share/icons/hicolor/${boy}x${boy}/apps"
  mkdir -p "$d"
  convert "$kaynak/masaustu/kaynak/ikon.png" -strip -resize "${boy}x${boy}" "PNG32:$d/$paket.png"
  chmod 0644 "$d/$paket.png"
done

# A short manual page for the command.
mkdir -p "$kok/usr/share/man/man1"
alan "$linux/urun.1.in" | gzip -9n >"$kok/usr/share/man/man1/$kod.1.gz"

# Seat access to serial adapters and scales, with the helper that recognises a scale.
alan "$linux/aygit.rules.in" >"$kok/usr/lib/udev/rules.d/70-$paket.rules"
install -m 0755 "$linux/terazi" "$kok/usr/lib/udev/$paket-terazi"

# Strong aliases for the Windows font families that the products' pages name, among the
# system's fontconfig files as font packages place them.
install -D -m 0644 "$linux/yazitipi.conf" "$kok/usr/share/fontconfig/conf.avail/45-$paket.conf"
mkdir -p "$kok/etc/fonts/conf.d"
ln -s "/usr/share/fontconfig/conf.avail/45-$paket.conf" "$kok/etc/fonts/conf.d/45-$paket.conf"

# Documents every package carries, and the override that says why /opt is right here.
an="@${SOURCE_DATE_EPOCH:-$(date +%s)}"
alan "$linux/copyright.in" | sed -e "s|@YIL@|$(date -u -d "$an" +%Y)|" \
  >"$kok/usr/share/doc/$paket/copyright"
tarih=$(date -R -u -d "$an")
printf '%s (%s) stable; urgency=medium\n\n  * %s %s sürümü.\n\n -- %s  %s\n' \
  "$paket" "$surum" "$ad" "$surum" "$sorumlu" "$tarih" | gzip -9n >"$kok/usr/share/doc/$paket/changelog.gz"
alan "$linux/lintian-overrides.in" >"$kok/usr/share/lintian/overrides/$paket"
find "$kok/usr" -type f ! -perm -0100 -exec chmod 0644 {} +

# Dependencies: the libraries the program links (dpkg-shlibdeps), and PHP for a local product.
mkdir -p "$is/debian"
printf 'Source: vorlek\n\nPackage: %s\nArchitecture: amd64\n' "$paket" >"$is/debian/control"
bagimlilik=$(cd "$is" && dpkg-shlibdeps -O -e"$kok/opt/vorlek/$kod/$kod" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
if [ -z "$bagimlilik" ]; then
  echo "deb-yap: dpkg-shlibdeps found no dependencies for $program" >&2
  exit 1
fi
# The program loads these by name when it first needs them, so dpkg-shlibdeps cannot see them.
bagimlilik="$bagimlilik, libcurl4, libayatana-appindicator3-1, libnotify4"
if [ "$kip" != "bulut" ]; then
  bagimlilik="$bagimlilik, php-cli, php-sqlite3"
fi

install -m 0755 "$linux/postinst" "$kok/DEBIAN/postinst"
install -m 0755 "$linux/postrm" "$kok/DEBIAN/postrm"
boyut=$(du -sk --exclude=DEBIAN "$kok" | cut -f1)
cat >"$kok/DEBIAN/control" <<EOF
Package: $paket
Version: $surum
Architecture: amd64
Maintainer: $sorumlu
Installed-Size: $boyut
Depends: $bagimlilik
Recommends: pkexec | policykit-1
Section: misc
Priority: optional
Description: $ad - $aciklama
 $ad, Vorlek ailesinin masaüstü programıdır. Program kendi
 penceresinde açılır, seri portlara ve USB terazilere erişir, kurulum
 ve bakım ekranıyla yedek alır ve güncellemeleri kurar.
EOF
(cd "$kok" && find . -type f ! -path './DEBIAN/*' -printf '%P\0' | sort -z | xargs -0 md5sum) \
  >"$kok/DEBIAN/md5sums"
chmod 0644 "$kok/DEBIAN/control" "$kok/DEBIAN/md5sums"

dpkg-deb --root-owner-group -Zxz --build "$kok" "$cikti/$deb" >/dev/null

# The update file: a self-extracting archive of the package and the script that installs it.
guncel="$is/guncelleme"
mkdir -p "$guncel"
cp "$cikti/$deb" "$guncel/"
klasor=$(printf '%s' "$kod" | tr '[:lower:]' '[:upper:]')
sed -e "s|@KOD@|$kod|g" -e "s|@KLASOR@|$klasor|g" -e "s|@SURUM@|$surum|g" -e "s|@PAKET@|$deb|g" \
  "$linux/guncelle.sh.in" >"$guncel/guncelle.sh"
chmod 0755 "$guncel/guncelle.sh"
rm -f "$cikti/$kod/guncelleme-$surum.run"
# The script starts through the shell: a /tmp mounted noexec, where makeself unpacks, cannot
# keep it from running.
makeself --quiet --nox11 --noprogress --nocomp --sha256 --tar-quietly "$guncel" \
  "$cikti/$kod/guncelleme-$surum.run" "$ad $surum güncellemesi" sh ./guncelle.sh >/dev/null
