// The state file when what lies in the data folder under its name is not a plain small file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <functional>
#include <future>

#include "cekirdek/ortam.hpp"
#include "platform/platform.hpp"
#include "test_ortak.hpp"

class DurumDosyasiTuru : public VeriKlasoruTesti {
 protected:
  std::string dosya() const { return yol(veriKlasoru(), "durum.json"); }
  int gunlukSatiri(const std::string& parca) const {
    std::string g;
    dosyaOku(gunlukDosyasi(), g);
    int n = 0;
    for (std::size_t i = g.find(parca); i != std::string::npos; i = g.find(parca, i + 1)) ++n;
    return n;
  }
};

// Reads the state on a task of its own; when the read hangs, opening the pipe for writing
// sets it free, so the test ends either way.
Durum sinirliOku(const std::string& boru, bool& zamaninda) {
  auto okuma = std::async(std::launch::async, [] { return durumOku(); });
  zamaninda = okuma.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
  if (!zamaninda) {
    const int fd = ::open(boru.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  return okuma.get();
}

TEST_F(DurumDosyasiTuru, APipeALinkOrAHugeFileReadsAsAnEmptyRecordAtOnce) {
  ASSERT_FALSE(klasorOlustur(yol(veriKlasoru(), "gunluk")));
  const std::string gercek = yol(veriKlasoru(), "gercek.json");
  ASSERT_FALSE(dosyaYaz(gercek, "{\"port\": 41000, \"kiosk\": true}"));
  const std::string buyuk = "{\"port\": 42000, \"x\": \"" + std::string(2 << 20, 'a') + "\"}";
  struct {
    const char* ad;
    std::function<void(const std::string&)> hazirla;
  } tablo[] = {
      {"pipe", [](const std::string& y) { ASSERT_EQ(::mkfifo(y.c_str(), 0600), 0); }},
      {"/dev/zero", [](const std::string& y) { ASSERT_EQ(::symlink("/dev/zero", y.c_str()), 0); }},
      {"link", [&](const std::string& y) { ASSERT_EQ(::symlink(gercek.c_str(), y.c_str()), 0); }},
      {"folder", [](const std::string& y) { ASSERT_EQ(::mkdir(y.c_str(), 0700), 0); }},
      {"2 MiB", [&](const std::string& y) { ASSERT_FALSE(dosyaYaz(y, buyuk)); }},
  };
  for (const auto& s : tablo) {
    SCOPED_TRACE(s.ad);
    ::unlink(dosya().c_str());
    ::rmdir(dosya().c_str());
    s.hazirla(dosya());
    bool zamaninda = false;
    const Durum d = sinirliOku(dosya(), zamaninda);
    EXPECT_TRUE(zamaninda);
    EXPECT_EQ(d.Port, 0);
    EXPECT_FALSE(d.Kiosk.has_value());
    // Read again: still empty, and the log tells of it once only.
    EXPECT_EQ(sinirliOku(dosya(), zamaninda).Port, 0);
    EXPECT_TRUE(zamaninda);
  }
  EXPECT_EQ(gunlukSatiri("durum.json okunamadı"), 1) << "one line per path and process";
  // A link in place of the state file is replaced by the next change, not written through.
  ::rmdir(dosya().c_str());
  ::unlink(dosya().c_str());
  ASSERT_EQ(::symlink(gercek.c_str(), dosya().c_str()), 0);
  ASSERT_FALSE(durumDegistir([](Durum& d) { d.Port = 43000; }));
  std::string metin;
  ASSERT_TRUE(dosyaOku(gercek, metin));
  EXPECT_EQ(metin, "{\"port\": 41000, \"kiosk\": true}");
  struct stat st {};
  ASSERT_EQ(::lstat(dosya().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(durumOku().Port, 43000);
}

TEST(KucukDosya, ResultsAndReasons) {
  GeciciKlasor k;
  const std::string tam = yol(k.yol(), "tam");
  ASSERT_FALSE(dosyaYaz(tam, std::string(kKucukDosyaSiniri, 'x')));
  const std::string fazla = yol(k.yol(), "fazla");
  ASSERT_FALSE(dosyaYaz(fazla, std::string(kKucukDosyaSiniri + 1, 'x')));
  const std::string boru = yol(k.yol(), "boru");
  ASSERT_EQ(::mkfifo(boru.c_str(), 0600), 0);
  struct {
    std::string yol;
    KucukDosyaSonucu sonuc;
    std::size_t boy;
  } tablo[] = {
      {tam, KucukDosyaSonucu::Okundu, kKucukDosyaSiniri},
      {fazla, KucukDosyaSonucu::Uygunsuz, 0},
      {boru, KucukDosyaSonucu::Uygunsuz, 0},
      {yol(k.yol(), "yok"), KucukDosyaSonucu::Yok, 0},
      {k.yol(), KucukDosyaSonucu::Uygunsuz, 0},
  };
  for (const auto& s : tablo) {
    std::string icerik, neden;
    EXPECT_EQ(kucukDosyaOku(s.yol, icerik, &neden), s.sonuc) << s.yol;
    EXPECT_EQ(icerik.size(), s.boy) << s.yol;
    EXPECT_EQ(neden.empty(),
              s.sonuc == KucukDosyaSonucu::Okundu || s.sonuc == KucukDosyaSonucu::Yok)
        << s.yol << ": " << neden;
  }
}

// Runs `yaz` on a task of its own; when it hangs in the open of the pipe `boru`, opening the
// pipe for reading sets it free, so the test ends either way. Returns whether it came back
// at once.
bool sinirliYaz(const std::string& boru, const std::function<void()>& yaz) {
  auto is = std::async(std::launch::async, yaz);
  const bool zamaninda = is.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
  if (!zamaninda) {
    const int fd = ::open(boru.c_str(), O_RDONLY | O_NONBLOCK);
    is.wait();
    if (fd >= 0) ::close(fd);
  }
  is.get();
  return zamaninda;
}

TEST_F(DurumDosyasiTuru, AMarkerOrTheLogThatIsNoPlainFileIsNeverWaitedFor) {
  ASSERT_FALSE(klasorOlustur(yol(veriKlasoru(), "gunluk")));
  // A pipe in a marker's place: neither a write nor an append waits for a reader, and both fail.
  const std::string isaret = yol(veriKlasoru(), "yerlesik.cokme");
  ASSERT_EQ(::mkfifo(isaret.c_str(), 0600), 0);
  Hata h;
  EXPECT_TRUE(sinirliYaz(isaret, [&] { h = dosyaYaz(isaret, "1"); }));
  EXPECT_TRUE(h);
  bool eklendi = true;
  EXPECT_TRUE(sinirliYaz(isaret, [&] { eklendi = dosyayaEkle(isaret, "1"); }));
  EXPECT_FALSE(eklendi);
  // A device behind a link takes nothing either.
  const std::string aygit = yol(veriKlasoru(), "yerlesik.calisiyor");
  ASSERT_EQ(::symlink("/dev/null", aygit.c_str()), 0);
  EXPECT_TRUE(dosyaYaz(aygit, "x"));
  EXPECT_FALSE(dosyayaEkle(aygit, "x"));
  // A pipe in the month's log's place: logging goes on without the log.
  const std::string gunlukYolu = gunlukDosyasi();
  ASSERT_EQ(::mkfifo(gunlukYolu.c_str(), 0600), 0);
  EXPECT_TRUE(sinirliYaz(gunlukYolu, [] { gunluk("bu satır hiçbir yere yazılmaz"); }));
}

// A link planted as the state's lock file: the change fails, and its error names the file and
// what is wrong with it; the file the link names is not touched.
TEST_F(DurumDosyasiTuru, ALinkAsTheLockFileIsNamedInTheError) {
  const std::string hedef = yol(veriKlasoru(), "baska");
  ASSERT_FALSE(dosyaYaz(hedef, "x"));
  const std::string kilit = yol(veriKlasoru(), "durum.json.lock");
  ASSERT_EQ(::symlink(hedef.c_str(), kilit.c_str()), 0);
  const Hata h = durumDegistir([](Durum& d) { d.Port = 43001; });
  ASSERT_TRUE(h);
  EXPECT_EQ(h.metin(), "durum dosyası kilitlenemedi: " + kilit +
                           " kilit dosyası değil, bir sembolik bağlantı");
  std::string metin;
  ASSERT_TRUE(dosyaOku(hedef, metin));
  EXPECT_EQ(metin, "x");
}
