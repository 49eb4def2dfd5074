// A multi-line styled text field that reports and accepts its text with a "styl" record.
// Its text uses CR line breaks; text set without runs takes the field's own style.
#pragma once

#include "platform/blocklayout.h"
#include "platform/styl.h"

#include <QByteArray>
#include <QFont>
#include <QTextEdit>

namespace platform {

class StyledTextField : public QTextEdit {
    Q_OBJECT
public:
    StyledTextField(const QFont &ownStyle, QWidget *parent);
    QString text() const;
    QByteArray styl() const;
    void setText(const QString &text);
    // An empty or unsound record leaves the text (or the part it does not cover) in the
    // field's own style. The layout, where given, lays out the paragraphs it names.
    void setTextAndStyl(const QString &text, const QByteArray &record,
                        const BlockLayout &layout = {});
    // The layout the text was last set with, until the text is set without one.
    const BlockLayout &blockLayout() const { return layout_; }
    QFont ownStyle() const { return ownStyle_; }

private:
    void fill(const QString &text);
    bool append(const QString &text, const QList<styl::Run> &runs);
    void alignColumns();
    QFont ownStyle_;
    // The runs the field was given, reported as given until the user edits the text.
    QByteArray record_;
    // Whether the text and its formats are those setTextAndStyl made from record_.
    bool styled_ = false;
    bool filling_ = false;
    // Whether some paragraph has tab stops of its columns.
    bool columns_ = false;
    BlockLayout layout_;
    bool laidOut_ = false; // the document's blocks may hold a layout
};

} // namespace platform
