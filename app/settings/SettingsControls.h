#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// The settings page's common controls; their look comes from the page's
// style sheet.

// Wrapping text in the secondary colour (explanations, hints).
QLabel *secondaryLabel(const QString &text, QWidget *parent);
// Wrapping, selectable text in the error colour (what failed, warnings).
QLabel *errorLabel(const QString &text, QWidget *parent);
// A push button named by its text that Return does not press (Return is the
// page's "완료").
QPushButton *settingsButton(const QString &text, QWidget *parent);
