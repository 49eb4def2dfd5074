/*
 * Counts a document's pages with a layout pass that draws nothing, then draws the optional header
 * above each page's text.
 */
#include "printing/pageheader.h"

#include "common/module1.h"
#include "platform/services.h"

#include <QLocale>

QString PageNumberText(int page, int pages)
{
    return QStringLiteral("page %1 of %2").arg(page).arg(pages);
}

PageHeader::PageHeader(const QTextDocument &document, platform::PageContext &context,
                       int columnWidth, int blockHeight)
    : on_(Module1::PageHeader)
{
    // With the preference off, pages_ stays 0 and draw does nothing.
    if (!on_)
        return;
    program_ = Module1::FrontMostApp;
    when_ = QDateTime::currentDateTime();
    // "of M" is known before page 1: a first pass lays the text out without drawing.
    auto counter = platform::print().styledTextPrinter(document, context, columnWidth);
    // Each skip of one page's shortened block height counts one page.
    while (!counter->endOfText()) {
        counter->skipBlock(height(blockHeight));
        ++pages_;
    }
}

void PageHeader::draw(platform::PageContext &context, int x, int y, int width, int page) const
{
    if (on_)
        context.drawHeader(x, y, width, program_, QLocale().toString(when_, QLocale::ShortFormat),
                           PageNumberText(page, pages_));
}
