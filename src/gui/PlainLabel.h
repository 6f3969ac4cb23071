#pragma once
// A label of the designed windows: named like its control, and showing its text as plain
// text, since engine names and messages may hold "<" and "&".
#include <QLabel>
#include <QString>

namespace findlark::gui {

inline QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text = {}) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace findlark::gui
