#pragma once

#include "model/BubblePictureCache.h"
#include "model/TodoAppearanceStore.h"
#include "model/TodoCharacterState.h"
#include "model/TodoStore.h"
#include "ui/CharacterImage.h"
#include "widget/SpeechBubble.h"

#include <QPointer>
#include <QPointF>
#include <QThreadPool>
#include <QVariantAnimation>
#include <QWidget>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>

class QMenu;

// The desktop widget's content, 260 × 240 points: the speech bubble above the
// character. The character's pose follows the number of open todos (none:
// done, 1–5: normal, 6 or more: busy, drawn larger); the bubble counts them or
// names the next one, chosen at random again at every tick of the bubble
// timer and at every change of the open count, and fades out (keeping its
// space) while a planner surface shows.
//
// Input: a click is a tap; a press that moves 6 points or more is a drag,
// reported on every move and at its end; the context menu has "설정" and
// "종료" (quitting is named so everywhere). The whole rectangle takes
// clicks, transparent parts included.
//
// Without a compositing manager the window is cut to what it draws (see
// updateShape), so it never shows as a black box.
//
// Idle, it does nothing: it repaints only when what it shows changed, from
// pictures it keeps until the pose, picture, size or pixel ratio change.
// Main thread only; both stores must outlive the view.
class WidgetView : public QWidget
{
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void()> onTap;
        std::function<void()> onClose;
        std::function<void()> onOpenSettings;
        // The translation from the press, in points.
        std::function<void(QPointF translation)> onDragChanged;
        std::function<void()> onDragEnded;
    };

    static constexpr QSize size{260, 240};
    static constexpr double topPadding = 8;
    static constexpr double bottomPadding = 2;
    static constexpr double stackSpacing = 4;
    static constexpr double bubbleBottomPadding = 2;
    static constexpr double dragThreshold = 6;
    static constexpr int fadeMilliseconds = 160;
    static constexpr std::chrono::milliseconds firstFrameSettling{100};

    // `showsNextTaskMessage` is the bubble's first choice; `coinFlip` draws
    // every later one (a fair random Bool unless a test supplies its own).
    // With `bubblePictures`, the first bubble is taken from there when it
    // was kept, and the one drawn is kept for the next start.
    WidgetView(TodoStore &store, TodoAppearanceStore &appearance, Callbacks callbacks, bool showsNextTaskMessage,
               std::function<bool()> coinFlip = {}, std::optional<BubblePictureCache> bubblePictures = {},
               QWidget *parent = nullptr);
    ~WidgetView() override;

    // True or false with equal chances.
    static bool fairCoinFlip();

    static TodoCharacterState characterState(qsizetype activeCount);
    // 144 points below 6 open todos, 172 from 6 on.
    static double characterSide(qsizetype activeCount);

    // From the open count; normal rather than done while the todo file
    // cannot be read.
    TodoCharacterState characterState() const;
    bool showsNextTaskMessage() const { return m_showsNextTaskMessage; }
    TodoBubbleMessage bubbleMessage() const;
    // A message the bubble shows instead of its own until it is cleared (a
    // reminder when the desktop has no notification service).
    void showNotice(const TodoBubbleMessage &notice);
    void clearNotice();
    const std::optional<TodoBubbleMessage> &notice() const { return m_notice; }
    // Laid out on first use (normally the first paint), so the fonts can
    // load in the background while the window is made.
    const SpeechBubble &speechBubble() const;
    // 1 while no planner surface shows, 0 while one does, in between while
    // fading.
    double bubbleOpacity() const { return m_bubbleOpacity; }
    // Where the bubble and the character's square are, in the view.
    QRectF bubbleRect() const;
    QRectF characterRect() const;
    // Waits for the first picture if it is still being drawn.
    const CharacterImage &characterImage();

public Q_SLOTS:
    // Draws a new choice of message (the bubble timer's tick).
    void rerollBubbleMessage();

Q_SIGNALS:
    // Once, `firstFrameSettling` after the view was first painted.
    void firstFramePainted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void storeChanged();
    void appearanceChanged();
    void panelVisibilityChanged(bool isVisible);
    // Takes the bubble's text and colour; true when either changed.
    bool refreshBubble();
    void refreshCharacter();
    // Takes the first character picture, drawn on a pool thread, once.
    void settleFirstCharacter();
    void refreshAccessibleText();
    const QImage &renderedCharacter();
    // Without a compositing manager a translucent window shows black where
    // it is transparent: the window is cut to what it draws instead (a
    // shape mask from the pictures' alpha). Redone after a paint that
    // followed a change of what shows, and at once when the bubble's fade
    // starts or ends (a region outside the shape gets no paint).
    void updateShape();
    // The bubble's picture for what it shows now, waiting for the first one
    // if it is still being drawn.
    const QImage &bubblePicture();
    // Once the first frame has settled: a kept first bubble is drawn again and
    // replaced (and kept anew) when the fonts or drawing changed since; a
    // drawn one is kept for the next start.
    void settleFirstBubble();
    // Whether the first bubble's picture is not the one kept: true for a
    // drawn one; a kept one is drawn again and, when that differs, replaced.
    bool firstBubbleIsNew(bool wasKept);

    TodoStore &m_store;
    TodoAppearanceStore &m_appearance;
    Callbacks m_callbacks;
    std::function<bool()> m_coinFlip;
    bool m_showsNextTaskMessage;
    std::optional<TodoBubbleMessage> m_notice;
    qsizetype m_activeCount;
    bool m_fileUnreadable;

    // What the bubble shows, and the bubble laid out for it (none until it
    // is needed).
    TodoBubbleMessage m_bubbleMessage;
    QColor m_bubbleAccent;
    mutable std::unique_ptr<SpeechBubble> m_bubble;
    // Threads for the first bubble and character, ending as soon as they are
    // drawn: fonts used on a thread stay loaded (and their files mapped) for
    // as long as it lives, and the shared pool keeps its threads half a minute.
    QThreadPool m_firstFrameThreads;
    // The bubble drawn, and the first drawing while it runs on a pool thread
    // (not used when the bubble changed meanwhile).
    QImage m_bubblePicture;
    struct FirstBubble {
        QImage picture;
        bool wasKept;
    };
    std::future<FirstBubble> m_firstBubblePicture;
    bool m_firstBubblePictureIsCurrent = false;
    const std::optional<BubblePictureCache> m_bubblePictures;
    // Whether `m_bubblePicture` is the first bubble, taken from the cache
    // (true) or drawn (false); nothing once the bubble changed.
    std::optional<bool> m_firstBubbleWasKept;
    std::unique_ptr<CharacterImage> m_characterImage;
    // The last render and what it was made for.
    struct RenderedCharacter {
        qint64 pictureKey;
        TodoCharacterState state;
        double side;
        double devicePixelRatio;
        QImage image;
    };
    std::optional<RenderedCharacter> m_rendered;
    // The first picture, drawn on a pool thread while the window is made.
    struct FirstCharacter {
        CharacterImage image;
        RenderedCharacter rendered;
    };
    std::future<FirstCharacter> m_firstCharacter;

    double m_bubbleOpacity;
    QVariantAnimation m_fade;

    bool m_hasPainted = false;
    // What shows changed since the shape was last cut.
    bool m_shapeStale = true;
    std::optional<QPointF> m_pressPosition;
    bool m_isDragging = false;
    QPointer<QMenu> m_menu;
};
