// The peer of the app's start-up: a plain Qt Widgets program that opens a window of the phone's size with a
// navigation bar, a search field, the home screen's rows and a tab bar, asks the same back-end for the
// home screen's two category counts (the same signed POSTs, through libcurl on one kept-alive connection,
// on a thread of its own while the window comes up), shows their numbers in the rows, grabs the window as
// PNG and ends. The home screen cannot settle before both counts arrive, so this side pays for the network
// stack as the app does.
//   kivano-plain-qt-home BASE_URL CONFIG.json OUT.png BODY...
// BASE_URL ends in "/"; each BODY is posted to BASE_URL "searchcounts" in turn.

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kUdid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

std::string signature(const std::string& date, const std::string& key) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_md5(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(date.data()),
       date.size(), digest, &length);
  return QByteArray(reinterpret_cast<const char*>(digest), static_cast<int>(length)).toBase64().toStdString();
}

// The POSTs one after the other on one handle; an empty string stands for a failed request.
std::vector<std::string> postAll(const std::string& url, const std::string& apiKey, const std::string& secret,
                                 const std::vector<std::string>& bodies) {
  char date[64];
  const std::time_t now = std::time(nullptr);
  std::tm gmt{};
  gmtime_r(&now, &gmt);
  std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &gmt);
  const std::string token = signature(date, std::string(kUdid) + "-" + apiKey + "-" + secret);
  curl_slist* headers = nullptr;
  for (const std::string& line :
       {"X-Velmo-Api-Key: " + apiKey, std::string("X-Velmo-Api-Version: 1.0"), "X-Udid: " + std::string(kUdid),
        "X-Request-Date: " + std::string(date), "X-Token: " + token,
        std::string("Content-Type: application/json; charset=utf-8"), std::string("Accept: application/json; charset=utf-8"),
        std::string("Accept-Language: de;q=1"), std::string("User-Agent: kivano-plain-qt-home/1")}) {
    headers = curl_slist_append(headers, line.c_str());
  }
  std::vector<std::string> replies;
  CURL* handle = curl_easy_init();
  for (const auto& body : bodies) {
    std::string reply;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "gzip,deflate");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply);
    long status = 0;
    if (curl_easy_perform(handle) != CURLE_OK ||
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
      reply.clear();
    }
    replies.push_back(std::move(reply));
  }
  curl_easy_cleanup(handle);
  curl_slist_free_all(headers);
  return replies;
}

struct Row {
  const char* title;
  int menuType;
};
// The home screen's rows in German, and which category count each shows (0: all but real estate).
constexpr Row kRows[] = {{"Immobilien mieten", 410}, {"Immobilien kaufen", 438}, {"Fahrzeuge", 113},
                         {"Stellen", 14},            {"In allen Rubriken", 0},    {"Einstellungen", -1}};

int countFor(const std::map<int, int>& counts, int menuType) {
  auto at = [&](int id) {
    const auto found = counts.find(id);
    return found == counts.end() ? 0 : found->second;
  };
  switch (menuType) {
    case 410:
    case 438:
    case 14: return at(menuType);
    case 113: return at(4);
    case 0: {
      long total = 0;
      for (const auto& [id, count] : counts) total += count;
      return static_cast<int>(total - at(16));
    }
    default: return 0;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: kivano-plain-qt-home BASE_URL CONFIG.json OUT.png BODY...\n");
    return 2;
  }
  QApplication app(argc, argv);
  QFile configFile(argv[2]);
  if (!configFile.open(QIODevice::ReadOnly)) return 2;
  const QJsonObject config = QJsonDocument::fromJson(configFile.readAll()).object();
  const std::string url = std::string(argv[1]) + "searchcounts";
  const std::string apiKey = config.value("apiKey").toString().toStdString();
  const std::string secret = config.value("sharedSecret").toString().toStdString();
  const std::vector<std::string> bodies(argv + 4, argv + argc);
  const QString out = QString::fromLocal8Bit(argv[3]);

  curl_global_init(CURL_GLOBAL_DEFAULT);
  QWidget window;
  QListWidget* list = nullptr;
  int status = 1;
  std::thread network([&] {
    auto replies = postAll(url, apiKey, secret, bodies);
    QMetaObject::invokeMethod(&app, [&, replies = std::move(replies)] {
      std::map<int, int> counts;
      for (const auto& reply : replies) {
        const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object();
        if (object.isEmpty()) {
          QApplication::exit(1);
          return;
        }
        for (auto it = object.begin(); it != object.end(); ++it) counts[it.key().toInt()] = it.value().toInt();
      }
      for (int i = 0; i < list->count(); ++i) {
        const int count = countFor(counts, kRows[i].menuType);
        if (count > 0) list->item(i)->setText(QString("%1\n%2").arg(kRows[i].title).arg(QLocale().toString(count)));
      }
      status = window.grab().save(out) ? 0 : 1;
      QApplication::exit(status);
    });
  });

  window.setFixedSize(320, 568);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 20, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QLabel("Kivano");
  bar->setAlignment(Qt::AlignCenter);
  bar->setFixedHeight(44);
  layout->addWidget(bar);
  auto* field = new QLineEdit;
  field->setPlaceholderText("Suchbegriff");
  layout->addWidget(field);
  list = new QListWidget;
  for (const auto& row : kRows) list->addItem(row.title);
  layout->addWidget(list);
  auto* tabs = new QTabBar;
  for (const char* title : {"Suche", "Merkliste", "Inserieren", "Mein Konto"}) tabs->addTab(title);
  tabs->setExpanding(true);
  layout->addWidget(tabs);
  window.show();

  const int result = QApplication::exec();
  network.join();
  curl_global_cleanup();
  return result == 0 ? status : result;
}
