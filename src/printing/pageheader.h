// The optional line above the text of every page: the program the selection came from, the
// moment of the print and "page N of M". The text area below it shrinks by its height.
#pragma once

#include <QDateTime>
#include <QString>

class QTextDocument;

namespace platform {
class PageContext;
}

inline constexpr int kPageHeaderHeight = 18;

// "page 2 of 3"
QString PageNumberText(int page, int pages);

class PageHeader {
public:
    // Counts the pages the document takes in blocks of blockHeight less the header's height,
    // columnWidth wide; does nothing when the preference is off.
    PageHeader(const QTextDocument &document, platform::PageContext &context, int columnWidth,
               int blockHeight);
    bool on() const { return on_; }
    // Where the text's blocks begin below y, and how much of height is left for them.
    int top(int y) const { return on_ ? y + kPageHeaderHeight : y; }
    int height(int blockHeight) const
    {
        return on_ ? blockHeight - kPageHeaderHeight : blockHeight;
    }
    void draw(platform::PageContext &context, int x, int y, int width, int page) const;

private:
    bool on_ = false;
    int pages_ = 0;
    QString program_;
    QDateTime when_;
};
