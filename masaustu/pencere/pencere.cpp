// Window selection, the crash markers, and the state that every window kind shares.
#include <algorithm>
#include "pencere/pencere.hpp"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/kalici.hpp"
#include "cekirdek/ortam.hpp"
#include "pencere/pencere_tarayici.hpp"
#include "platform/platform.hpp"
#include "cekirdek/urun.hpp"

const Hata& bilesenYok() {
  static const Hata hata("yerleşik pencere bileşeni yok", kHataBilesenYok);
  return hata;
}

namespace {

constexpr const char* kCalisiyor = "yerlesik.calisiyor";
constexpr const char* kCokme = "yerlesik.cokme";
constexpr const char* kKapali = "yerlesik.kapali";

std::mutex islevKilidi;
PencereIslevi yerlesikYerine;
PencereIslevi tarayiciYerine;

Hata yerlesikCalistirIslevi(const PencereAyar& ayar) {
  PencereIslevi f;
  {
    std::lock_guard<std::mutex> k(islevKilidi);
    f = yerlesikYerine;
  }
  return f ? f(ayar) : yerlesikCalistir(ayar);
}

Hata tarayiciPenceresiIslevi(const PencereAyar& ayar) {
  PencereIslevi f;
  {
    std::lock_guard<std::mutex> k(islevKilidi);
    f = tarayiciYerine;
  }
  return f ? f(ayar) : tarayiciPenceresi(ayar);
}

// The local time as YYYY-MM-DDThh:mm:ss with its offset (+hh:mm, -hh:mm or Z).
std::string zamanDamgasi() {
  const YerelZaman z = yerelZaman();
  char metin[48];
  std::snprintf(metin, sizeof metin, "%04d-%02d-%02dT%02d:%02d:%02d", z.Yil, z.Ay, z.Gun, z.Saat,
                z.Dakika, z.Saniye);
  std::string s = metin;
  if (z.OfsetDakika == 0) return s + "Z";
  const int m = z.OfsetDakika < 0 ? -z.OfsetDakika : z.OfsetDakika;
  std::snprintf(metin, sizeof metin, "%c%02d:%02d", z.OfsetDakika < 0 ? '-' : '+', m / 60, m % 60);
  return s + metin;
}

// The number at the start of the counter file (blanks skipped); 0 when there is none. Very
// long numbers saturate instead of wrapping round.
long long sayacOku(const std::string& dosya) {
  std::string icerik;
  if (!kucukDosyaOkuGunluklu(dosya, icerik)) return 0;
  size_t i = icerik.find_first_not_of(" \t\r\n\v\f");
  if (i == std::string::npos) return 0;
  long long n = 0;
  for (; i < icerik.size() && icerik[i] >= '0' && icerik[i] <= '9'; ++i) {
    if (n > 1000000000000LL) break;
    n = n * 10 + (icerik[i] - '0');
  }
  return n;
}

// Set by yerlesikBaslat: the running marker on disk is this run's own, already counted.
std::atomic<bool> isaretBizim{false};

// A running marker left behind: the run before died with its window open. Counts it, and
// after two such ends in a row turns the embedded window off.
void kalintiyiSay() {
  const std::string calisiyor = yol(veriKlasoru(), kCalisiyor);
  const std::string cokme = yol(veriKlasoru(), kCokme);
  const DosyaTuru tur = dosyaTuru(calisiyor);
  if (tur == DosyaTuru::Yok) return;
  // A folder by the marker's name was never a run's marker: it does not count as an unclean
  // end (it would on every start, and turn the window off).
  if (const YerdekiKlasor k = yerdekiKlasoruKaldir(calisiyor); k != YerdekiKlasor::Yok) {
    gunluk("%v bir klasör, çalışma işareti değil: %v", kCalisiyor, yerdekiKlasorMetni(k));
    return;
  }
  // Nor was a link, a FIFO or a device: it goes (writing the marker through a FIFO would hang).
  if (tur != DosyaTuru::Duz) {
    const std::string ne = dosyaTuruMetni(calisiyor);
    gunluk("%v %s, çalışma işareti değil: %s", kCalisiyor, ne,
           std::string(dosyaSil(calisiyor) ? "silindi" : "silinemedi"));
    return;
  }
  const long long sayi = sayacOku(cokme) + 1;
  if (Hata h = dosyaYaz(cokme, std::to_string(sayi))) {
    gunluk("çökme sayacı yazılamadı (%v): %v", kCokme, h.metin());
  }
  dosyaSil(calisiyor);
  gunluk("yerleşik pencere önceki açılışta düzgün kapanmadı (%d. kez)", sayi);
  if (sayi >= 2) {
    if (Hata h = dosyaYaz(yol(veriKlasoru(), kKapali), "art arda beklenmedik kapanma\n")) {
      gunluk("yerleşik pencere kapatılamadı (%v): %v", kKapali, h.metin());
    }
  }
}

}  // namespace

namespace {
std::atomic<bool> oturumBitiyor{false};
std::atomic<bool> yanSurec{false};
}  // namespace

void yanSurecKipi(bool acik) { yanSurec = acik; }

void oturumSonuBildir() {
  oturumBitiyor = true;
  calisiyorIsaretiniSil();
}

void calisiyorIsaretiniSil() {
  isaretBizim = false;
  dosyaSil(yol(veriKlasoru(), kCalisiyor));
}

bool yerlesikBaslat() {
  kalintiyiSay();
  if (!yerlesikDenenecek()) return false;
  // The handlers that remove the marker at a session's end are in place before the marker is:
  // a SIGTERM in between must not leave it behind as a crash.
  bitisteSil(yol(veriKlasoru(), kCalisiyor));
  if (Hata h = dosyaYaz(yol(veriKlasoru(), kCalisiyor), zamanDamgasi())) {
    gunluk("çalışma işareti yazılamadı (%v): %v", kCalisiyor, h.metin());
  }
  isaretBizim = true;
  return true;
}

void pencereIslevleriniDegistir(PencereIslevi yerlesik, PencereIslevi tarayici) {
  std::lock_guard<std::mutex> k(islevKilidi);
  yerlesikYerine = std::move(yerlesik);
  tarayiciYerine = std::move(tarayici);
}

Hata uygulamaPenceresi(const PencereAyar& ayar, PencereSonu* son) {
  PencereSonu yok;
  if (!son) son = &yok;
  *son = {};
  const std::string calisiyor = yol(veriKlasoru(), kCalisiyor);
  const std::string cokme = yol(veriKlasoru(), kCokme);
  const std::string kapali = yol(veriKlasoru(), kKapali);

  const bool isaretler = !yanSurec;
  // A marker that yerlesikBaslat wrote is this run's own: counted already, and on disk.
  const bool onceden = isaretBizim.exchange(false);
  if (isaretler && !onceden) kalintiyiSay();
  // The session's end is read once the window has returned, whichever window it was.
  struct OturumuBildir {
    PencereSonu* son;
    ~OturumuBildir() { son->OturumSonu = oturumBitiyor; }
  } oturumuBildir{son};
  if (dosyaVar(kapali)) return tarayiciPenceresiIslevi(ayar);
  const auto tarayici = ortamDegiskeni("VORLEK_TARAYICI");
  if (tarayici && *tarayici == "1") return tarayiciPenceresiIslevi(ayar);

  if (isaretler && !onceden) {
    bitisteSil(calisiyor);  // before the marker, as above
    if (Hata h = dosyaYaz(calisiyor, zamanDamgasi())) {
      gunluk("çalışma işareti yazılamadı (%v): %v", kCalisiyor, h.metin());
    }
  }
  Hata sonuc = yerlesikCalistirIslevi(ayar);
  if (isaretler) {
    dosyaSil(calisiyor);
    if (!sonuc) dosyaSil(cokme);
  }
  const bool bilesenYoksa = sonuc && sonuc.kod() == kHataBilesenYok;
  son->Yerlesik = !bilesenYoksa;
  if (bilesenYoksa) {
    gunluk("yerleşik pencere açılamadı, %s uygulama kipine geçiliyor", tarayiciAdi());
    return tarayiciPenceresiIslevi(ayar);
  }
  return sonuc;
}

bool yerlesikDenenecek() {
  const auto tarayici = ortamDegiskeni("VORLEK_TARAYICI");
  if (tarayici && *tarayici == "1") return false;
  if (dosyaVar(yol(veriKlasoru(), kKapali))) return false;
  // A running marker left behind that makes the count 2 turns the embedded window off now.
  if (dosyaTuru(yol(veriKlasoru(), kCalisiyor)) == DosyaTuru::Duz &&
      sayacOku(yol(veriKlasoru(), kCokme)) + 1 >= 2) {
    return false;
  }
  return true;
}

SayfaIslevleri pencereSayfaIslevleri(std::function<void()> tamEkran) {
  SayfaIslevleri f;
  f.TamEkran = std::move(tamEkran);
  f.Kapat = [] { pencereKapat(); };
  f.DisAc = [](const std::string& adres) { disAc(adres); };
  f.Bildirim = [](const std::string& baslik, const std::string& govde) {
    bildirimGoster(baslik, govde);
  };
  f.Okunmamis = [](long long n) { okunmamisGoster(n); };
  return f;
}

std::string hakkindaBasligi() { return urun().Ad + " " + SURUM; }

PencereBoyu ilkPencereBoyu(const PencereAyar& ayar, int alanGenislik, int alanYukseklik,
                           int kenarGenislik, int kenarYukseklik) {
  PencereBoyu b;
  b.Genislik = ayar.Genislik != 0 ? ayar.Genislik : 1366;
  b.Yukseklik = ayar.Genislik != 0 ? ayar.Yukseklik : 820;
  const auto sigdir = [&b](int& boy, int alan, int kenar) {
    if (alan <= 0 || boy + kenar <= alan) return;
    boy = std::max(1, alan - kenar);
    b.Kuculdu = true;
  };
  sigdir(b.Genislik, alanGenislik, kenarGenislik);
  sigdir(b.Yukseklik, alanYukseklik, kenarYukseklik);
  return b;
}

std::string pencereBasligi(const PencereAyar& ayar, long long okunmamis) {
  const std::string baslik = ayar.Baslik.empty() ? urun().Ad : ayar.Baslik;
  return okunmamis > 0 ? baslik + " (" + std::to_string(okunmamis) + ")" : baslik;
}

std::string kioskKapatmaIpucu() {
  return "Kasa kipinde program kapatılamaz. Kasa kipinden çıkmak için “" + urun().Ad +
         " Servis paneli”nde Bakım › “Kasa kipini kapat”ı, sonra Durum › “Açık programı kapat”ı "
         "seçin.";
}

std::string hakkindaMetni() {
  const Urun u = urun();
  return hakkindaBasligi() + " · " + u.Aciklama + "\nVeri klasörü: " + veriKlasoru() +
         "\nDonanım kimliği: " + donanimKimligi();
}

long long servisPaneliAc(bool* onceden) {
  struct Panel {
    std::mutex kilit;
    std::shared_ptr<Surec> surec;
  };
  static Kalici<Panel> panel;
  std::lock_guard<std::mutex> k(panel->kilit);
  const bool calisiyor = panel->surec && !panel->surec->bitti();
  if (onceden) *onceden = calisiyor;
  if (calisiyor) return panel->surec->kimlik();
  panel->surec.reset();
  std::string exe;
  Hata h = calistirilabilirYolu(exe);
  std::shared_ptr<Surec> s;
  // Started as a program with its own window (as a browser is), not as a hidden command.
  if (!h) h = tarayiciBaslat(exe, {"--servis"}, s);
  if (h) {
    gunluk("servis paneli açılamadı: %v", h);
    return 0;
  }
  panel->surec = s;
  // A task waits for it so that it leaves no zombie behind.
  std::thread([s] { s->bekle(); }).detach();
  return s->kimlik();
}

std::string utf16Kes(const std::string& metin, std::size_t birim) {
  if (metin.find('\0') != std::string::npos || birim == 0) return "";
  const std::size_t sinir = birim - 1;
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < metin.size()) {
    const unsigned char c = static_cast<unsigned char>(metin[i]);
    std::size_t uzunluk = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 1;
    if (i + uzunluk > metin.size()) uzunluk = metin.size() - i;
    const std::size_t gerek = uzunluk == 4 ? 2 : 1;
    if (units + gerek > sinir) break;
    units += gerek;
    i += uzunluk;
  }
  return metin.substr(0, i);
}

namespace {

// Returns `metin` with the characters that HTML gives a meaning escaped.
std::string htmlKacis(const std::string& metin) {
  std::string s;
  for (char c : metin) {
    switch (c) {
      case '&':
        s += "&amp;";
        break;
      case '<':
        s += "&lt;";
        break;
      case '>':
        s += "&gt;";
        break;
      case '"':
        s += "&quot;";
        break;
      case '\'':
        s += "&#39;";
        break;
      default:
        s += c;
    }
  }
  return s;
}

}  // namespace

std::string durumSayfasi(const std::string& baslik, const std::string& metin,
                         const std::string& adres, int yenile) {
  const std::string a = htmlKacis(adres);
  std::string html = "<!doctype html><html lang=\"tr\"><head><meta charset=\"utf-8\"><title>" +
                     htmlKacis(urun().Ad) + "</title>";
  if (yenile > 0) {
    html +=
        "<meta http-equiv=\"refresh\" content=\"" + std::to_string(yenile) + ";url=" + a + "\">";
  }
  html +=
      "<style>body{margin:0;height:100vh;display:flex;align-items:center;"
      "justify-content:center;background:#111827;color:#e5e7eb;font:16px system-ui,sans-serif}"
      "main{max-width:520px;padding:32px;border-radius:14px;background:#1f2937;"
      "box-shadow:0 10px 30px #0006}h1{font-size:22px;margin:0 0 12px}p{line-height:1.5;"
      "color:#cbd5e1}a{display:inline-block;margin-top:16px;padding:10px 18px;border-radius:8px;"
      "background:#2563eb;color:#fff;text-decoration:none;font-weight:600}</style></head><body>"
      "<main><h1>" +
      htmlKacis(baslik) + "</h1><p>" + htmlKacis(metin) + "</p><a href=\"" + a +
      "\">Yeniden dene</a></main></body></html>";
  return html;
}

std::string sayfaAcilamadiMetni() {
  return urun().Kip != "bulut"
             ? "Programın yerel sunucusu şu anda yanıt vermiyor; program onu yeniden başlatıyor. "
               "Sayfa birazdan kendiliğinden açılır."
             : "Sunucuya ulaşılamadı. İnternet bağlantısını denetleyin; bağlantı gelince sayfa "
               "kendiliğinden açılır.";
}

std::string sayfaKapandiMetni() {
  return "Uygulama sayfası kısa sürede birkaç kez beklenmedik biçimde kapandı. Verileriniz "
         "sunucuda saklanır; sayfayı yeniden açabilirsiniz. Sorun sürerse programı kapatıp "
         "yeniden başlatın.";
}
