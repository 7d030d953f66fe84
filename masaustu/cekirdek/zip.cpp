// ZIP reading over zlib's raw inflate. Only what runtime archives use: stored and deflated
// entries, ZIP64 sizes, no encryption, no multi-disk archives.
#include "cekirdek/zip.hpp"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/platform.hpp"

namespace {

constexpr size_t kParca = 65536;

uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t le64(const unsigned char* p) {
  return static_cast<uint64_t>(le32(p)) | (static_cast<uint64_t>(le32(p + 4)) << 32);
}

Hata bozuk() { return Hata("zip arşivi bozuk"); }

std::string sistemMetni() {
  const int e = errno;
  return e ? std::generic_category().message(e) : std::string("bilinmeyen hata");
}

// Ends an inflate stream on every way out.
struct Inflate {
  z_stream z{};
  bool acik = false;
  ~Inflate() {
    if (acik) inflateEnd(&z);
  }
};

}  // namespace

Hata ZipArsiv::okuKonum(uint64_t konum, void* hedef, size_t boyut) {
  if (konum > boyut_ || boyut > boyut_ - konum) return bozuk();
  dosya_.clear();
  dosya_.seekg(static_cast<std::streamoff>(konum));
  dosya_.read(static_cast<char*>(hedef), static_cast<std::streamsize>(boyut));
  if (!dosya_ || static_cast<size_t>(dosya_.gcount()) != boyut) return bozuk();
  return {};
}

Hata ZipArsiv::ac(const std::string& yol) {
  girdiler_.clear();
  dosya_.close();
  errno = 0;
  dosya_.open(fsYol(yol), std::ios::binary);
  if (!dosya_) return Hata(yol + ": açılamadı (" + sistemMetni() + ")");
  std::error_code ec;
  boyut_ = std::filesystem::file_size(fsYol(yol), ec);
  if (ec) return Hata(yol + ": " + ec.message());

  // The end record sits in the last 22 bytes plus a comment of at most 65,535 bytes.
  const uint64_t sonUzunluk = std::min<uint64_t>(boyut_, 22 + 65535);
  if (sonUzunluk < 22) return bozuk();
  std::vector<unsigned char> son(sonUzunluk);
  if (Hata h = okuKonum(boyut_ - sonUzunluk, son.data(), son.size())) return h;
  size_t eocd = std::string::npos;
  for (size_t i = son.size() - 22 + 1; i-- > 0;) {
    if (le32(&son[i]) == 0x06054b50) {
      eocd = i;
      break;
    }
  }
  if (eocd == std::string::npos) return bozuk();
  const unsigned char* e = &son[eocd];
  uint64_t adet = le16(e + 10);
  uint64_t dizinBoyut = le32(e + 12);
  uint64_t dizinKonum = le32(e + 16);
  if (le16(e + 4) != 0 || le16(e + 6) != 0) return Hata("çok parçalı zip arşivleri desteklenmiyor");

  const uint64_t eocdKonum = boyut_ - sonUzunluk + eocd;
  if ((adet == 0xFFFF || dizinBoyut == 0xFFFFFFFF || dizinKonum == 0xFFFFFFFF) && eocdKonum >= 20) {
    unsigned char bulucu[20];
    if (Hata h = okuKonum(eocdKonum - 20, bulucu, sizeof bulucu)) return h;
    if (le32(bulucu) == 0x07064b50) {
      unsigned char z64[56];
      if (Hata h = okuKonum(le64(bulucu + 8), z64, sizeof z64)) return h;
      if (le32(z64) != 0x06064b50) return bozuk();
      adet = le64(z64 + 32);
      dizinBoyut = le64(z64 + 40);
      dizinKonum = le64(z64 + 48);
    }
  }
  if (dizinKonum > boyut_ || dizinBoyut > boyut_ - dizinKonum) return bozuk();
  // Every directory record takes at least 46 bytes, which bounds the count we believe.
  if (adet > dizinBoyut / 46) return bozuk();

  std::vector<unsigned char> dizin(dizinBoyut);
  if (Hata h = okuKonum(dizinKonum, dizin.data(), dizin.size())) return h;
  size_t p = 0;
  girdiler_.reserve(adet);
  for (uint64_t i = 0; i < adet; ++i) {
    if (dizin.size() - p < 46 || le32(&dizin[p]) != 0x02014b50) return bozuk();
    const unsigned char* d = &dizin[p];
    ZipGirdi g;
    g.Bayrak = le16(d + 8);
    g.Yontem = le16(d + 10);
    g.Crc = le32(d + 16);
    g.SikisikBoyut = le32(d + 20);
    g.Boyut = le32(d + 24);
    const size_t adUz = le16(d + 28), ekUz = le16(d + 30), yorumUz = le16(d + 32);
    g.YerelKonum = le32(d + 42);
    if (dizin.size() - p - 46 < adUz + ekUz + yorumUz) return bozuk();
    g.Ad.assign(reinterpret_cast<const char*>(d + 46), adUz);
    // ZIP64 extra field: the 64-bit values follow in order for the fields that were full.
    const unsigned char* ek = d + 46 + adUz;
    for (size_t k = 0; k + 4 <= ekUz;) {
      const uint16_t kimlik = le16(ek + k), uz = le16(ek + k + 2);
      if (k + 4 + uz > ekUz) break;
      if (kimlik == 0x0001) {
        const unsigned char* v = ek + k + 4;
        size_t kalan = uz;
        auto al = [&](uint64_t& alan) {
          if (alan != 0xFFFFFFFF || kalan < 8) return;
          alan = le64(v);
          v += 8;
          kalan -= 8;
        };
        al(g.Boyut);
        al(g.SikisikBoyut);
        al(g.YerelKonum);
      }
      k += 4 + uz;
    }
    g.Klasor = !g.Ad.empty() && g.Ad.back() == '/';
    girdiler_.push_back(std::move(g));
    p += 46 + adUz + ekUz + yorumUz;
  }
  return {};
}

Hata ZipArsiv::oku(const ZipGirdi& g, const std::function<Hata(std::string_view)>& yaz) {
  if (g.Bayrak & 0x0001) return Hata(g.Ad + ": şifreli zip girdileri desteklenmiyor");
  if (g.Yontem != 0 && g.Yontem != 8) {
    return Hata(g.Ad + ": desteklenmeyen sıkıştırma yöntemi " + std::to_string(g.Yontem));
  }
  unsigned char yerel[30];
  if (Hata h = okuKonum(g.YerelKonum, yerel, sizeof yerel)) return h;
  if (le32(yerel) != 0x04034b50) return bozuk();
  const uint64_t veri = g.YerelKonum + 30 + le16(yerel + 26) + le16(yerel + 28);
  if (veri > boyut_ || g.SikisikBoyut > boyut_ - veri) return bozuk();
  if (g.Yontem == 0 && g.SikisikBoyut != g.Boyut) return bozuk();

  dosya_.clear();
  dosya_.seekg(static_cast<std::streamoff>(veri));
  std::unique_ptr<char[]> girdi(new char[kParca]);
  std::unique_ptr<char[]> cikti(new char[kParca]);
  uint64_t kalan = g.SikisikBoyut;
  uint64_t uretilen = 0;
  uLong crc = crc32(0L, Z_NULL, 0);

  auto parcaOku = [&](size_t& n) -> Hata {
    n = static_cast<size_t>(std::min<uint64_t>(kalan, kParca));
    dosya_.read(girdi.get(), static_cast<std::streamsize>(n));
    if (static_cast<size_t>(dosya_.gcount()) != n) return bozuk();
    kalan -= n;
    return {};
  };
  auto ver = [&](const char* p, size_t n) -> Hata {
    uretilen += n;
    // A stream that inflates to more than its directory says is refused before it fills a disk.
    if (uretilen > g.Boyut) return Hata(g.Ad + ": zip girdisi bozuk");
    crc = crc32(crc, reinterpret_cast<const Bytef*>(p), static_cast<uInt>(n));
    return yaz(std::string_view(p, n));
  };

  if (g.Yontem == 0) {
    while (kalan > 0) {
      size_t n = 0;
      if (Hata h = parcaOku(n)) return h;
      if (Hata h = ver(girdi.get(), n)) return h;
    }
  } else {
    Inflate inf;
    if (inflateInit2(&inf.z, -MAX_WBITS) != Z_OK) return Hata("zlib başlatılamadı");
    inf.acik = true;
    bool bitti = false;
    while (!bitti) {
      if (inf.z.avail_in == 0) {
        if (kalan == 0) return Hata(g.Ad + ": zip girdisi bozuk");
        size_t n = 0;
        if (Hata h = parcaOku(n)) return h;
        inf.z.next_in = reinterpret_cast<Bytef*>(girdi.get());
        inf.z.avail_in = static_cast<uInt>(n);
      }
      inf.z.next_out = reinterpret_cast<Bytef*>(cikti.get());
      inf.z.avail_out = kParca;
      const int r = inflate(&inf.z, Z_NO_FLUSH);
      if (r != Z_OK && r != Z_STREAM_END) return Hata(g.Ad + ": zip girdisi bozuk");
      const size_t n = kParca - inf.z.avail_out;
      if (n > 0) {
        if (Hata h = ver(cikti.get(), n)) return h;
      }
      bitti = r == Z_STREAM_END;
      if (!bitti && n == 0 && inf.z.avail_in == 0 && kalan == 0) {
        return Hata(g.Ad + ": zip girdisi bozuk");
      }
    }
  }
  if (uretilen != g.Boyut || static_cast<uint32_t>(crc) != g.Crc) {
    return Hata(g.Ad + ": zip girdisi bozuk (CRC tutmadı)");
  }
  return {};
}

std::string yolTemizle(const std::string& yol, char ayirac) {
  auto ayiracMi = [&](char c) { return c == ayirac || (ayirac == '\\' && c == '/'); };
  std::string onek;
  size_t i = 0;
  // A drive letter stays in front on Windows.
  if (ayirac == '\\' && yol.size() >= 2 && yol[1] == ':' &&
      ((yol[0] >= 'A' && yol[0] <= 'Z') || (yol[0] >= 'a' && yol[0] <= 'z'))) {
    onek = yol.substr(0, 2);
    i = 2;
  }
  const bool kokten = i < yol.size() && ayiracMi(yol[i]);
  std::vector<std::string> parcalar;
  while (i < yol.size()) {
    while (i < yol.size() && ayiracMi(yol[i])) ++i;
    size_t j = i;
    while (j < yol.size() && !ayiracMi(yol[j])) ++j;
    std::string p = yol.substr(i, j - i);
    i = j;
    if (p.empty() || p == ".") continue;
    if (p == "..") {
      if (!parcalar.empty() && parcalar.back() != "..") {
        parcalar.pop_back();
      } else if (!kokten) {
        parcalar.push_back(p);
      }
      continue;
    }
    parcalar.push_back(std::move(p));
  }
  std::string govde;
  for (size_t k = 0; k < parcalar.size(); ++k) {
    if (k) govde.push_back(ayirac);
    govde.append(parcalar[k]);
  }
  std::string sonuc = onek;
  if (kokten) sonuc.push_back(ayirac);
  sonuc.append(govde);
  if (sonuc.empty()) return std::string(1, '.');
  return sonuc;
}

namespace {

// On Windows a name part "CON", "nul.txt" or "COM1" opens a device (a console, a serial port
// with a till's printer on it) instead of a file, and the system drops trailing dots and
// spaces, so "a.php." would be another file than the one checked.
bool windowsIcinGecersizParca(const std::string& ad) {
  size_t i = 0;
  while (i <= ad.size()) {
    size_t j = ad.find_first_of("/\\", i);
    if (j == std::string::npos) j = ad.size();
    const std::string p = ad.substr(i, j - i);
    if (!p.empty() && p != "." && p != "..") {
      if (p.back() == '.' || p.back() == ' ') return true;
      std::string kok = kucukHarf(p.substr(0, p.find('.')));
      while (!kok.empty() && kok.back() == ' ') kok.pop_back();
      if (kok == "con" || kok == "prn" || kok == "aux" || kok == "nul" || kok == "conin$" ||
          kok == "conout$")
        return true;
      const bool comLpt = kok.compare(0, 3, "com") == 0 || kok.compare(0, 3, "lpt") == 0;
      if (comLpt && kok.size() == 4 && kok[3] >= '0' && kok[3] <= '9') return true;
      // Windows counts the superscript digits 1, 2 and 3 (U+00B9, U+00B2, U+00B3) as digits here.
      if (comLpt && kok.size() == 5 && kok[3] == '\xC2' &&
          (kok[4] == '\xB9' || kok[4] == '\xB2' || kok[4] == '\xB3'))
        return true;
    }
    i = j + 1;
  }
  return false;
}

}  // namespace

std::string zipHedefi(const std::string& hedef, const std::string& ad, char ayirac) {
  // The system ends a name at NUL, so the file opened would not be the one checked here; on
  // Windows ":" names an alternate data stream of a file, or a drive.
  if (ad.find('\0') != std::string::npos) return "";
  if (ayirac == '\\' && ad.find(':') != std::string::npos) return "";
  if (ayirac == '\\' && windowsIcinGecersizParca(ad)) return "";
  std::string isim = ad;
  if (ayirac == '\\') std::replace(isim.begin(), isim.end(), '/', '\\');
  const std::string kok = yolTemizle(hedef, ayirac);
  const std::string tam = yolTemizle(hedef + ayirac + isim, ayirac);
  std::string onek = kok;
  if (onek.empty() || onek.back() != ayirac) onek += ayirac;
  if (tam.size() <= onek.size() || tam.compare(0, onek.size(), onek) != 0) return "";
  return tam;
}

Hata zipAc(const std::string& arsiv, const std::string& hedef) {
  ZipArsiv z;
  if (Hata h = z.ac(arsiv)) return h;
  const char ayirac = yolAyraci();
  for (const ZipGirdi& g : z.girdiler()) {
    const std::string tam = zipHedefi(hedef, g.Ad, ayirac);
    if (tam.empty()) return Hata("zip içinde geçersiz yol");
    std::error_code ec;
    if (g.Klasor) {
      std::filesystem::create_directories(fsYol(tam), ec);
      continue;
    }
    std::filesystem::create_directories(fsYol(tam).parent_path(), ec);
    errno = 0;
    std::ofstream cikti(fsYol(tam), std::ios::binary | std::ios::trunc);
    if (!cikti) return Hata(tam + ": oluşturulamadı (" + sistemMetni() + ")");
    Hata h = z.oku(g, [&](std::string_view p) -> Hata {
      cikti.write(p.data(), static_cast<std::streamsize>(p.size()));
      if (!cikti) return Hata(tam + ": yazılamadı (" + sistemMetni() + ")");
      return {};
    });
    if (h) return h;
    cikti.close();
    if (!cikti) return Hata(tam + ": yazılamadı (" + sistemMetni() + ")");
  }
  return {};
}
