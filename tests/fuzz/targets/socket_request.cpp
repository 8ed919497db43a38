// The XML of one request of the socket link, dispatched as a request's thread
// dispatches it: "guid" (a record made before), "file" (download or edit of a
// file in work found by its md5), "indesign" (through the InDesign requests
// with a stored item but no InDesign running), "information", "screenshot",
// each optionally inside "Quorvanedll". The reply goes to a listener of the
// target's own on 127.0.0.1, which a thread of its own drains.
#include "FuzzSupport.h"

#include "engine/socket/SocketRequestRecords.h"
#include "engine/socket/SocketSendData.h"
#include "indesign/InDesignSocketRequests.h"
#include "platform/net/Socket.h"

#include <QDir>
#include <QFile>

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>

namespace {

using platform::net::Socket;

const QString knownMd5 = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
const QUuid knownGuid(QStringLiteral("{00000000-0000-0000-0000-0000000000a1}"));

// Takes every reply and throws it away until the process ends; the thread
// is stopped and joined before the listener it uses goes.
class ReplyDrain {
 public:
  ReplyDrain() {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_storage address{};
    std::memcpy(&address, &local, sizeof local);
    listener_ = Socket::listenOn(address);
    port_ = Socket::addressPort(listener_.localAddress());
    thread_ = std::thread([this] { drain(); });
  }
  ~ReplyDrain() {
    stop_.raise();
    thread_.join();
  }
  ReplyDrain(const ReplyDrain&) = delete;
  ReplyDrain& operator=(const ReplyDrain&) = delete;
  quint16 port() const { return port_; }

 private:
  void drain() {
    while (!stop_.raised()) {
      try {
        Socket peer = listener_.accept(Socket::noTimeLimit, stop_);
        char buffer[65536];
        while (peer.readSome(buffer, sizeof buffer, 30'000, stop_) > 0) {
        }
      } catch (const platform::net::NetError&) {
      }
    }
  }

  Socket listener_;
  quint16 port_ = 0;
  platform::net::CancelToken stop_;
  std::thread thread_;
};

class Files : public SocketFileSource {
 public:
  std::optional<SocketFileEntry> findByMd5(const QString& md5) const override {
    if (md5.compare(knownMd5, Qt::CaseInsensitive) != 0) return std::nullopt;
    return SocketFileEntry{fuzzsupport::scratchFolder() + QStringLiteral("work/proof.pdf.1"), QStringLiteral("proof.pdf"),
                           fuzzsupport::scratchFolder() + QStringLiteral("hot/"), QStringLiteral("P1")};
  }
};

class HotFolders : public SocketHotFolders {
 public:
  bool hasFolder(const QString& path) const override {
    return path.compare(fuzzsupport::scratchFolder() + QStringLiteral("hot/"), Qt::CaseInsensitive) == 0 ||
           path.compare(QStringLiteral("hot"), Qt::CaseInsensitive) == 0;
  }
  std::optional<SocketWaitAction> findWaitAction(const QString& folder, int status) const override {
    if (!hasFolder(folder) || (status != 5 && status != 6)) return std::nullopt;
    return SocketWaitAction{fuzzsupport::scratchFolder() + QStringLiteral("out/"), status == 6};
  }
};

// Writes the copy unchanged: the PDF text layer has targets of its own.
class CopyingEditor : public SocketPdfEditor {
 public:
  QString changeText(const QString& source, const QString& target, const QByteArray& element) override {
    QFile::copy(source, target);
    return element.size() % 2 == 0 ? QString() : QStringLiteral("a warning <&>");
  }
};

indesign::InDesignRequestEnvironment inDesignEnvironment() {
  indesign::InDesignRequestEnvironment environment;
  environment.findItem = [](const QString& itemCode, const QString& projectCode) -> std::optional<indesign::StoredInDesignDocument> {
    if (itemCode == QLatin1String("ITEM1") && projectCode == QLatin1String("P1")) {
      return indesign::StoredInDesignDocument{fuzzsupport::scratchFolder() + QStringLiteral("job/x.indd"),
                                              QStringLiteral("x.indd"), QStringLiteral("de")};
    }
    if (itemCode == QLatin1String("ITEM2")) {
      return indesign::StoredInDesignDocument{QStringLiteral("job/../x.indd"), std::nullopt, std::nullopt};
    }
    return std::nullopt;
  };
  environment.activationFolder = [] { return fuzzsupport::scratchFolder() + QStringLiteral("activate/"); };
  environment.previewFolder = fuzzsupport::scratchFolder() + QStringLiteral("socket_temp/");
  environment.waitTimeoutMs = 1000;
  return environment;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ReplyDrain drain;
  fuzzsupport::clearScratch();
  const QString scratch = fuzzsupport::scratchFolder();
  for (const char* folder : {"hot", "out", "job", "activate", "socket_temp"}) QDir().mkpath(scratch + QLatin1String(folder));
  fuzzsupport::writeScratchFile(QStringLiteral("work/proof.pdf.1"), "%PDF-1.4 proof");

  SocketRequestRecords records;
  indesign::InDesignSocketRequests inDesign({}, inDesignEnvironment());
  records.setInDesignHandler([&inDesign](SocketRequestRecord& record, const QByteArray& element, QString& replyText) {
    inDesign.handle(record, element, replyText);
  });
  SocketRequestRecord made;
  made.guid = knownGuid;
  made.path = scratch + QStringLiteral("work/proof.pdf.1");
  made.name = QStringLiteral("proof.pdf");
  records.addChangeRequest(made);

  const Files files;
  const HotFolders hotFolders;
  CopyingEditor editor;
  SocketLinkServices services;
  services.requests = &records;
  services.files = &files;
  services.hotFolders = &hotFolders;
  services.pdfEditor = &editor;
  services.supportInfo = [] { return QStringLiteral("support <&> information"); };
  services.tempFolder = scratch + QStringLiteral("socket_temp/");

  socketlink::RequestFrame frame;
  frame.headerValue = 77;
  frame.dataPort = drain.port();
  frame.payload = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
  CSocketSendData request(std::move(frame), QStringLiteral("127.0.0.1"), services, 5000);
  request.sendData();
  return 0;
}
