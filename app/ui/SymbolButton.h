#pragma once

#include "ui/Symbol.h"

#include <QAbstractButton>

// A borderless button showing one line symbol in a colour: the hearts, the
// "xmark" and "plus" buttons and the "…" menu of the planner surfaces. It
// takes keyboard focus (a ring shows it), a hover tint, and is drawn at 35 %
// opacity while disabled. The accessible name is the caller's Korean label.
class SymbolButton : public QAbstractButton
{
    Q_OBJECT

public:
    SymbolButton(Symbol symbol, const QString &accessibleName, QWidget *parent = nullptr);

    void setSymbol(Symbol symbol);
    Symbol symbol() const { return m_symbol; }
    void setColor(const QColor &color);
    // The symbol's side and the button's padding around it, in logical pixels.
    void setSymbolSize(double side, double padding);
    void setBold(bool bold);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Symbol m_symbol;
    QColor m_color = Qt::black;
    double m_side = 14;
    double m_padding = 5;
    bool m_bold = false;
};
