/*
 * Backs the Dock tile menu with plain item lists reached by handle, converts four-character
 * command codes to numbers and back, and registers event listeners with the platform's Dock. Every
 * live menu is entered in a process-wide table by its handle when built and removed when
 * destroyed, so fromHandle() only returns menus that still exist.
 */
#include "platform/dock.h"

#include "platform/services.h"

#include <QHash>

namespace platform {

namespace {
QHash<quint32, MenuMBS *> &liveMenus()
{
    static QHash<quint32, MenuMBS *> menus;
    return menus;
}
// Pre-incremented, so the first menu gets 1 and 0 stays free to mean no menu.
quint32 nextHandle = 0;
} // namespace

MenuMBS::MenuMBS() : handle_(++nextHandle) { liveMenus().insert(handle_, this); }

MenuMBS::~MenuMBS() { liveMenus().remove(handle_); }

bool MenuMBS::NewMenu(int id, const QString &name)
{
    id_ = id;
    name_ = name;
    items_.clear();
    return true;
}

void MenuMBS::AppendItem(const QString &text) { items_.append({text, 0, true}); }

// Index 0, negative or past the end changes nothing; the readers below return 0, false or empty
// for such indexes.
void MenuMBS::CommandID(int index, quint32 code)
{
    if (index >= 1 && index <= items_.size())
        items_[index - 1].code = code;
}

quint32 MenuMBS::commandAt(int index) const
{
    return index >= 1 && index <= items_.size() ? items_[index - 1].code : 0;
}

void MenuMBS::EnableItem(int index, bool enabled)
{
    if (index >= 1 && index <= items_.size())
        items_[index - 1].enabled = enabled;
}

bool MenuMBS::itemEnabled(int index) const
{
    return index >= 1 && index <= items_.size() && items_[index - 1].enabled;
}

QString MenuMBS::itemText(int index) const
{
    return index >= 1 && index <= items_.size() ? items_[index - 1].text : QString();
}

MenuMBS *MenuMBS::fromHandle(quint32 handle) { return liveMenus().value(handle, nullptr); }

quint32 OSTypeFromStringMBS(const QString &code)
{
    // Latin-1, padded with spaces or cut to four bytes, packed big-endian: "ab" becomes "ab  ",
    // that is 0x61622020.
    const QByteArray bytes = code.toLatin1().leftJustified(4, ' ', true);
    quint32 value = 0;
    for (char c : bytes)
        value = (value << 8) | quint8(c);
    return value;
}

QString StringFromOSTypeMBS(quint32 code)
{
    QByteArray bytes(4, '\0');
    // The reverse, first character from the top byte; padding spaces stay in the string.
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((code >> (24 - 8 * i)) & 0xFF);
    return QString::fromLatin1(bytes);
}

CarbonApplicationEventsMBS::~CarbonApplicationEventsMBS()
{
    // Without a Dock service dock() is not called at all.
    if (services().dock)
        dock().forget(this);
}

void CarbonApplicationEventsMBS::Listen() { dock().listen(this); }

} // namespace platform
