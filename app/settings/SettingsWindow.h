#pragma once

#include <QWidget>

#include <optional>

class AppearanceSettingsView;

// The settings window "설정": a titled, closable tool window of 590 × 680
// above other windows, centred on the screen when first shown. Closing it
// (its close button, "완료", Escape) only hides it; the controller keeps it
// for the life of the program. Main thread only.
class SettingsWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize contentSize{590, 680};

    // Takes `view` as its content.
    explicit SettingsWindow(AppearanceSettingsView *view, QWidget *parent = nullptr);

    AppearanceSettingsView &view() const { return *m_view; }

    // Shows the window (centred the first time), raises it and gives it the
    // keyboard focus. Where it would overlap `beside` (the planner panel,
    // which stays above other windows too), it moves left of it, else right
    // of it, when the screen has room.
    void present(const std::optional<QRect> &beside = std::nullopt);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    AppearanceSettingsView *m_view;
    bool m_hasBeenPlaced = false;
};
