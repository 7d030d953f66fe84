// Files and folders, the portable half: joining paths, the atomic writer built on the
// platform's file calls, and the Turkish texts of C library error numbers.
#include "platform/dosya.hpp"

#include <cerrno>
#include <filesystem>
#include <string>

std::string yol(const std::string& a, const std::string& b) {
  if (a.empty()) return yolMetni(fsYol(b).lexically_normal());
  if (b.empty()) return yolMetni(fsYol(a).lexically_normal());
  return yolMetni((fsYol(a) / fsYol(b)).lexically_normal());
}

std::string yol(const std::string& a, const std::string& b, const std::string& c) {
  return yol(yol(a, b), c);
}

Hata atomikYaz(const std::string& hedef, std::string_view veri, int mod) {
  AtomikDosya d;
  if (Hata h = d.ac(hedef, mod)) return h;
  if (Hata h = d.yaz(veri)) return h;
  return d.tamamla();
}

Hata errnoHatasi(int no) { return Hata(hataNoMetni(no), no); }

std::string hataNoMetni(int e) {
  switch (e) {
    case ENOENT:
      return "böyle bir dosya yok";
    case EACCES:
    case EPERM:
      return "erişim izni yok";
    case EISDIR:
      return "bu bir klasör, dosya değil";
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return "diskte yer kalmadı";
    case EROFS:
      return "disk salt okunur";
    case EBUSY:
    case ETXTBSY:
      return "dosya başka bir program tarafından kullanılıyor";
    case ENAMETOOLONG:
      return "yol çok uzun";
    case ENOTDIR:
      return "yoldaki klasörlerden biri klasör değil, dosya";
    case EEXIST:
      return "bu adda bir dosya zaten var";
    case ENOTEMPTY:
      return "klasör boş değil";
    case EIO:
      return "diskte okuma ya da yazma hatası";
    case ENOMEM:
      return "bellek yetmedi";
    case EMFILE:
    case ENFILE:
      return "açık dosya sayısı sınıra ulaştı";
    case ELOOP:
      return "yolda çok fazla bağlantı var";
    case EXDEV:
      return "dosya başka bir diske taşınamaz";
    case EINVAL:
      return "geçersiz değer";
    case EAGAIN:
      return "kaynak şu anda kullanılamıyor";
    case ENODEV:
    case ENXIO:
      return "böyle bir aygıt yok";
    case EFBIG:
      return "dosya çok büyük";
    case 0:
      return "bilinmeyen bir dosya hatası";
    default:
      return "sistem hatası (" + std::to_string(e) + ")";
  }
}

YerdekiKlasor yerdekiKlasoruKaldir(const std::string& y) {
  std::error_code ec;
  if (std::filesystem::symlink_status(fsYol(y), ec).type() !=
      std::filesystem::file_type::directory) {
    return YerdekiKlasor::Yok;
  }
  std::filesystem::remove(fsYol(y), ec);
  return ec ? YerdekiKlasor::Birakildi : YerdekiKlasor::Silindi;
}

DosyaTuru dosyaTuru(const std::string& y) {
  namespace fs = std::filesystem;
  std::error_code ec;
  switch (fs::symlink_status(fsYol(y), ec).type()) {
    case fs::file_type::not_found:
    case fs::file_type::none:
      return DosyaTuru::Yok;
    case fs::file_type::regular:
      return DosyaTuru::Duz;
    case fs::file_type::directory:
      return DosyaTuru::Klasor;
    case fs::file_type::symlink:
      return DosyaTuru::Baglanti;
    default:
      return ec ? DosyaTuru::Yok : DosyaTuru::Diger;
  }
}

std::string dosyaTuruMetni(const std::string& y) {
  namespace fs = std::filesystem;
  std::error_code ec;
  switch (fs::symlink_status(fsYol(y), ec).type()) {
    case fs::file_type::directory:
      return "bir klasör";
    case fs::file_type::symlink:
      return "bir sembolik bağlantı";
    case fs::file_type::fifo:
      return "bir FIFO";
    case fs::file_type::socket:
      return "bir soket";
    case fs::file_type::block:
    case fs::file_type::character:
      return "bir aygıt";
    default:
      return "sıradan bir dosya değil";
  }
}

const char* yerdekiKlasorMetni(YerdekiKlasor k) {
  return k == YerdekiKlasor::Silindi ? "silindi" : "boş olmadığı için bırakıldı";
}
