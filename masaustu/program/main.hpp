// Entry point, run modes and the application watchdog.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class Sunucu;

// Runs the launcher with its UTF-8 arguments (program name first); returns the exit code.
int girisNoktasi(const std::vector<std::string>& argumanlar);

// Timing of the application watchdog; the defaults are the product's.
struct BekciZamanlari {
  std::chrono::milliseconds Tik{2000};           // how often the server is looked at
  std::chrono::milliseconds Yoklama{10000};      // wait after an answer before the next request
  std::chrono::milliseconds YanitSiniri{30000};  // no answer for this long: restarted
};

// The application watchdog of the local run, on a task of its own from construction to
// destruction (which waits for the task): at every tick it restarts `sunucu` on the same port
// when the server has ended or does not take connections, or when a light HTTP request
// ("/favicon.ico") now and then got no answer for the answer limit; a slow answer within the
// limit is an answer. A request in the quit queue closes the window and ends the task.
class UygulamaBekcisi {
 public:
  explicit UygulamaBekcisi(Sunucu& sunucu, BekciZamanlari zamanlar = {});
  ~UygulamaBekcisi();
  UygulamaBekcisi(const UygulamaBekcisi&) = delete;
  UygulamaBekcisi& operator=(const UygulamaBekcisi&) = delete;

 private:
  struct Yoklama;
  void calis();
  // Starts the light request when it is due; returns true when nothing has answered for the
  // answer limit.
  bool yanitsiz();
  void yoklamayiSifirla();

  Sunucu& sunucu_;
  BekciZamanlari z_;
  std::shared_ptr<Yoklama> yoklama_;
  bool bitti_ = false;  // under the quit queue's lock
  std::thread gorev_;
};
