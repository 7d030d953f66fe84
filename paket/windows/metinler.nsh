; The setup program's own Turkish texts (the installer's standard pages come from NSIS's
; Turkish language file).

LangString METIN_HOSGELDIN ${LANG_TURKISH} "Bu sihirbaz $(^NameDA) ${SURUM} sürümünü bilgisayarınıza kuracak.$\r$\n$\r$\n${URUN_ACIKLAMA}.$\r$\n$\r$\nProgram, bilgisayarı kullanan herkes için Program Files klasörüne kurulur; her kullanıcının verileri (veritabanı, yedekler, günlükler) kendi klasöründe kalır.$\r$\n$\r$\nKurulumu başlatmak için Kur'a tıklayın."
LangString METIN_BITTI ${LANG_TURKISH} "$(^NameDA) kuruldu. Başlat menüsünden ya da masaüstündeki kısayoldan açabilirsiniz.$\r$\n$\r$\nYedek, veri aktarımı ve güncellemeler için Başlat menüsündeki $\"$(^NameDA) Servis paneli$\" kısayolunu kullanın."
LangString METIN_YONETICI ${LANG_TURKISH} "Kurulum için yönetici izni gerekir. Kurulumu yönetici olarak yeniden başlatın."
LangString METIN_IZIN_YOK ${LANG_TURKISH} "Yönetici izni verilmediği için kurulum yapılamadı."
!ifdef TEPSIDE
LangString METIN_CALISIYOR ${LANG_TURKISH} "$(^NameDA) açık; penceresi kapalıyken de saat yanındaki simgeyle çalışmaya devam eder. Kuruluma devam etmek için saat yanındaki $(^NameDA) simgesine sağ tıklayıp $\"Çıkış$\"ı seçin, sonra yeniden deneyin."
!else
LangString METIN_CALISIYOR ${LANG_TURKISH} "$(^NameDA) açık. Kuruluma devam etmek için programı kapatıp yeniden deneyin."
!endif
LangString METIN_ZATEN ${LANG_TURKISH} "$(^NameDA) kurulumu zaten çalışıyor."
LangString METIN_YAZILAMADI ${LANG_TURKISH} "Yeni dosyalar yazılamadı (disk dolu ya da erişim engellendi). Kurulu sürüm olduğu gibi bırakıldı."
LangString METIN_KLASOR_MESGUL ${LANG_TURKISH} "Program klasörü değiştirilemedi; program ya da dosyalarından biri hâlâ açık olabilir. Kurulu sürüm olduğu gibi bırakıldı."
LangString METIN_HAZIRLANIYOR ${LANG_TURKISH} "Yeni dosyalar hazırlanıyor..."
LangString METIN_DEGISTIRILIYOR ${LANG_TURKISH} "Eski sürüm yenisiyle değiştiriliyor..."
LangString METIN_KISAYOLLAR ${LANG_TURKISH} "Kısayollar ve kaldırma kaydı yazılıyor..."
LangString METIN_VERI_KALIR ${LANG_TURKISH} "Kullanıcıların veri klasörleri (veritabanı, yedekler, günlükler) silinmedi."
LangString METIN_SERVIS_ACIKLAMA ${LANG_TURKISH} "$(^NameDA) için yedek, veri aktarımı, veritabanı denetimi, günlükler ve güncellemeler"
LangString METIN_POSTA ${LANG_TURKISH} "$(^NameDA) e-posta bağlantısı"

; Log lines, written to the product's monthly log during an update (lower case, as the
; program's own lines).
LangString GUNLUK_KAPANMADI ${LANG_TURKISH} "güncelleme: program $Bekleme saniyede kapanmadı, kapatılıyor"
LangString GUNLUK_KURULDU ${LANG_TURKISH} "güncelleme kuruldu ${SURUM}"
LangString GUNLUK_IZIN_YOK ${LANG_TURKISH} "güncelleme kurulamadı: yönetici izni verilmedi"
LangString GUNLUK_YAZILAMADI ${LANG_TURKISH} "güncelleme kurulamadı: yeni dosyalar yazılamadı, eski sürüm yerinde"
LangString GUNLUK_KLASOR_MESGUL ${LANG_TURKISH} "güncelleme kurulamadı: program klasörü kullanımda, eski sürüm yerinde"
LangString GUNLUK_BASARISIZ ${LANG_TURKISH} "güncelleme kurulamadı: kurulum $Sonuc çıkış koduyla bitti"
