// USB scales of the Linux edition: a hidraw node that this user may not open is refused with
// a reason that says what to do.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cihaz/hid.hpp"
#include "platform/platform.hpp"
#include "test_ortak.hpp"

namespace fs = std::filesystem;

namespace {

// Runs hidAygitAc on `yol` in a child that holds no file-access override (which lets root
// past every mode), and returns the error text, or "açıldı".
std::string yetkisizAc(const std::string& yol) {
  int boru[2];
  if (::pipe(boru) != 0) return "boru yok";
  pid_t cocuk = ::fork();
  if (cocuk == 0) {
    ::close(boru[0]);
    __user_cap_header_struct baslik{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct yetki[2]{};
    if (::syscall(SYS_capget, &baslik, yetki) != 0) ::_exit(200);
    for (int c : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
      yetki[c / 32].effective &= ~(1u << (c % 32));
      yetki[c / 32].permitted &= ~(1u << (c % 32));
    }
    if (::syscall(SYS_capset, &baslik, yetki) != 0) ::_exit(201);
    std::shared_ptr<hidOkuyucu> o;
    Hata h = hidAygitAc({yol, "USB terazi", 0}, o);
    const std::string metin = h ? h.metin() : "açıldı";
    [[maybe_unused]] ssize_t n = ::write(boru[1], metin.data(), metin.size());
    ::_exit(0);
  }
  ::close(boru[1]);
  std::string s;
  char b[512];
  for (ssize_t n; (n = ::read(boru[0], b, sizeof b)) > 0;) s.append(b, static_cast<std::size_t>(n));
  ::close(boru[0]);
  int durum = 0;
  ::waitpid(cocuk, &durum, 0);
  return s;
}

TEST(LinuxHid, ErisimiOlmayanAygitNedeniyleReddedilir) {
  GeciciKlasor k;
  const std::string yol = (fs::path(k.yol()) / "hidraw7").string();
  ASSERT_FALSE(dosyaYaz(yol, "", 0000));
  ::chmod(yol.c_str(), 0);
  const std::string metin = yetkisizAc(yol);
  EXPECT_NE(metin.find("erişim izni yok"), std::string::npos) << metin;
  EXPECT_NE(metin.find(yol), std::string::npos) << metin;
  EXPECT_NE(metin.find("udev kuralı"), std::string::npos) << metin;
  EXPECT_NE(metin.find("çıkarıp"), std::string::npos) << metin;

  // A scale that went away meanwhile.
  std::shared_ptr<hidOkuyucu> o;
  EXPECT_EQ(hidAygitAc({yol + "-yok", "USB terazi", 0}, o).metin(),
            "terazi bulunamadı — USB kablosunu çıkarıp takın");
  EXPECT_FALSE(o);
}

}  // namespace
