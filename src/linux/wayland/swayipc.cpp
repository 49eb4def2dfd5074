#include "linux/wayland/swayipc.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QtEndian>

namespace platform::wayland {

namespace {

constexpr int kAnswerMs = 1000; // for a whole request: connecting, asking and the reply
constexpr quint32 kRunCommand = 0;
constexpr quint32 kGetTree = 4;
const QByteArray kMagic = QByteArrayLiteral("i3-ipc");

std::optional<QJsonDocument> ask(quint32 type, const QByteArray &payload)
{
    const QString path = qEnvironmentVariable("SWAYSOCK");
    if (path.isEmpty())
        return std::nullopt;
    const QDeadlineTimer deadline(kAnswerMs);
    auto left = [&deadline] { return int(qMax<qint64>(0, deadline.remainingTime())); };
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(left()))
        return std::nullopt;
    QByteArray message = kMagic;
    quint32 header[2] = {qToLittleEndian(quint32(payload.size())), qToLittleEndian(type)};
    message.append(reinterpret_cast<const char *>(header), sizeof header);
    message.append(payload);
    socket.write(message);
    if (!socket.waitForBytesWritten(left()))
        return std::nullopt;
    QByteArray reply;
    const qsizetype headerSize = kMagic.size() + 8;
    qsizetype want = headerSize;
    while (reply.size() < want) {
        // A reply trickled a byte at a time still ends with the request's time.
        if (!socket.bytesAvailable() && (deadline.hasExpired() || !socket.waitForReadyRead(left())))
            return std::nullopt;
        reply.append(socket.read(want - reply.size()));
        if (reply.size() == headerSize && want == headerSize) {
            if (!reply.startsWith(kMagic))
                return std::nullopt;
            const quint32 length = qFromLittleEndian<quint32>(reply.constData() + kMagic.size());
            if (length > 64u * 1024 * 1024)
                return std::nullopt;
            want += length;
        }
    }
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(reply.mid(headerSize), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return doc;
}

const QJsonObject *findFocused(const QJsonObject &node, QJsonObject &out)
{
    if (node.value(QStringLiteral("focused")).toBool()) {
        out = node;
        return &out;
    }
    for (const char *key : {"nodes", "floating_nodes"}) {
        const QJsonArray children = node.value(QLatin1String(key)).toArray();
        for (const QJsonValueConstRef child : children)
            if (findFocused(child.toObject(), out))
                return &out;
    }
    return nullptr;
}

} // namespace

std::optional<FocusedWindow> swayFocusedWindow()
{
    const auto tree = ask(kGetTree, {});
    if (!tree)
        return std::nullopt;
    FocusedWindow w;
    QJsonObject node;
    if (!findFocused(tree->object(), node))
        return w;
    const QString type = node.value(QStringLiteral("type")).toString();
    // A focused output or workspace is no window.
    if (type != QLatin1String("con") && type != QLatin1String("floating_con"))
        return w;
    w.found = true;
    w.xwayland = node.value(QStringLiteral("shell")).toString() == QLatin1String("xwayland");
    w.appId = w.xwayland ? node.value(QStringLiteral("window_properties"))
                               .toObject()
                               .value(QStringLiteral("class"))
                               .toString()
                         : node.value(QStringLiteral("app_id")).toString();
    w.id = node.value(QStringLiteral("id")).toInteger();
    w.pid = node.value(QStringLiteral("pid")).toInteger();
    return w;
}

bool swayCommand(const QString &command)
{
    const auto reply = ask(kRunCommand, command.toUtf8());
    if (!reply)
        return false;
    const QJsonArray results = reply->array();
    for (const QJsonValueConstRef r : results)
        if (!r.toObject().value(QStringLiteral("success")).toBool())
            return false;
    return !results.isEmpty();
}

} // namespace platform::wayland
