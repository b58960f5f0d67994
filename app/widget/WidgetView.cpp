#include "widget/WidgetView.h"

#include "model/TodoTheme.h"
#include "ui/PlannerStyle.h"
#include "ui/PopupLook.h"
#include "ui/X11WindowHints.h"

#include <QBitmap>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QTimer>

#include <cmath>

namespace {

// Where `picture` (of any pixel ratio) is not transparent, in points, placed
// at `origin`.
QRegion drawnRegion(const QImage &picture, QPointF origin)
{
    const QSize points = (QSizeF(picture.size()) / picture.devicePixelRatio()).toSize();
    const QImage mask = picture.scaled(points, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                            .createAlphaMask(Qt::ThresholdAlphaDither);
    return QRegion(QBitmap::fromImage(mask)).translated(origin.toPoint());
}

constexpr qsizetype busyFrom = 6;

// Runs `function` on `pool`; its result comes through the future.
template <typename Function>
auto onPoolThread(QThreadPool &pool, Function function)
{
    using Result = std::invoke_result_t<Function>;
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(function));
    std::future<Result> result = task->get_future();
    pool.start([task] { (*task)(); });
    return result;
}

} // namespace

bool WidgetView::fairCoinFlip()
{
    return QRandomGenerator::global()->bounded(2) == 1;
}

WidgetView::WidgetView(TodoStore &store, TodoAppearanceStore &appearance, Callbacks callbacks,
                       bool showsNextTaskMessage, std::function<bool()> coinFlip,
                       std::optional<BubblePictureCache> bubblePictures, QWidget *parent)
    : QWidget(parent),
      m_store(store),
      m_appearance(appearance),
      m_callbacks(std::move(callbacks)),
      m_coinFlip(coinFlip ? std::move(coinFlip) : fairCoinFlip),
      m_showsNextTaskMessage(showsNextTaskMessage),
      m_activeCount(store.state().activeCount()),
      m_fileUnreadable(store.loadFailure().has_value()),
      m_bubblePictures(std::move(bubblePictures)),
      m_bubbleOpacity(store.isPanelVisible() ? 0 : 1)
{
    setFixedSize(size);

    m_fade.setDuration(fadeMilliseconds);
    m_fade.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const bool wasShown = m_bubbleOpacity > 0;
        m_bubbleOpacity = value.toDouble();
        // At once, not after a paint: a bubble outside the shape is never
        // painted, so it could not bring itself back.
        if (wasShown != (m_bubbleOpacity > 0))
            updateShape();
        update(bubbleRect().toAlignedRect());
    });

    // The reason a damaged file could not be read shows on hover, although
    // the widget's window is never the active one.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    connect(&m_store, &TodoStore::stateChanged, this, &WidgetView::storeChanged);
    connect(&m_store, &TodoStore::isPanelVisibleChanged, this, &WidgetView::panelVisibilityChanged);
    connect(&m_appearance, &TodoAppearanceStore::changed, this, &WidgetView::appearanceChanged);

    refreshBubble();

    // The first bubble (whose fonts take a while the first time, unless the
    // last start kept its picture) and the first character are drawn on pool
    // threads while the window is made.
    const double ratio = devicePixelRatioF();
    m_firstFrameThreads.setExpiryTimeout(0);
    m_firstBubblePicture = onPoolThread(m_firstFrameThreads, [message = m_bubbleMessage, accent = m_bubbleAccent, ratio,
                                                              namesNextTask = m_showsNextTaskMessage,
                                                              cache = m_bubblePictures] {
        if (cache) {
            if (std::optional<QImage> kept = cache->find(message, accent, ratio, namesNextTask))
                return FirstBubble{std::move(*kept), true};
        }
        return FirstBubble{SpeechBubble::picture(message, accent, ratio), false};
    });
    m_firstBubblePictureIsCurrent = true;
    const double side = characterSide(m_activeCount);
    m_firstCharacter = onPoolThread(
        m_firstFrameThreads, [state = characterState(), custom = m_appearance.customCharacterImages(), side, ratio] {
            CharacterImage image(state, custom, ratio);
            RenderedCharacter rendered{image.cacheKey(), state, side, ratio, image.render(side, ratio)};
            return FirstCharacter{std::move(image), std::move(rendered)};
        });
}

WidgetView::~WidgetView()
{
    // The drawings use the application's fonts: they must not outlive the
    // view, which goes before the application object.
    if (m_firstBubblePicture.valid())
        m_firstBubblePicture.wait();
    if (m_firstCharacter.valid())
        m_firstCharacter.wait();
}

TodoCharacterState WidgetView::characterState(qsizetype activeCount)
{
    if (activeCount == 0)
        return TodoCharacterState::done;
    return activeCount < busyFrom ? TodoCharacterState::normal : TodoCharacterState::busy;
}

double WidgetView::characterSide(qsizetype activeCount)
{
    return activeCount < busyFrom ? 144 : 172;
}

TodoCharacterState WidgetView::characterState() const
{
    // An unreadable file shows no todos, which is not the same as all done.
    if (m_fileUnreadable && m_activeCount == 0)
        return TodoCharacterState::normal;
    return characterState(m_activeCount);
}

TodoBubbleMessage WidgetView::bubbleMessage() const
{
    return m_notice.value_or(m_store.bubbleMessage(m_showsNextTaskMessage));
}

void WidgetView::showNotice(const TodoBubbleMessage &notice)
{
    m_notice = notice;
    if (refreshBubble())
        update();
}

void WidgetView::clearNotice()
{
    if (!m_notice)
        return;
    m_notice.reset();
    if (refreshBubble())
        update();
}

const SpeechBubble &WidgetView::speechBubble() const
{
    if (!m_bubble)
        m_bubble = std::make_unique<SpeechBubble>(m_bubbleMessage, m_bubbleAccent);
    return *m_bubble;
}

QRectF WidgetView::bubbleRect() const
{
    const double width = SpeechBubble::widthFor(SpeechBubble::characterCount(m_bubbleMessage));
    return {(size.width() - width) / 2, topPadding, width, SpeechBubble::height};
}

QRectF WidgetView::characterRect() const
{
    const double side = characterSide(m_activeCount);
    // Below the bubble as stacked; the large busy character would run 14
    // points past the window's bottom there and lose its feet, so it is
    // lifted just enough to end at the bottom padding.
    const double stacked = topPadding + SpeechBubble::height + bubbleBottomPadding + stackSpacing;
    const double top = std::min(stacked, size.height() - bottomPadding - side);
    return {(size.width() - side) / 2, top, side, side};
}

void WidgetView::rerollBubbleMessage()
{
    m_showsNextTaskMessage = m_coinFlip();
    if (refreshBubble()) {
        m_shapeStale = true;
        update();
    }
}

void WidgetView::storeChanged()
{
    const qsizetype count = m_store.state().activeCount();
    const bool countChanged = count != m_activeCount;
    const TodoCharacterState pose = characterState();
    m_activeCount = count;
    m_fileUnreadable = m_store.loadFailure().has_value();
    if (countChanged)
        m_showsNextTaskMessage = m_coinFlip();
    const bool poseChanged = characterState() != pose;
    if (poseChanged)
        refreshCharacter();
    if (refreshBubble() || poseChanged || countChanged) {
        m_shapeStale = true;
        update();
    }
}

void WidgetView::appearanceChanged()
{
    refreshCharacter();
    refreshBubble();
    m_shapeStale = true;
    update();
}

void WidgetView::panelVisibilityChanged(bool isVisible)
{
    m_fade.stop();
    m_fade.setStartValue(m_bubbleOpacity);
    m_fade.setEndValue(isVisible ? 0.0 : 1.0);
    m_fade.start();
}

bool WidgetView::refreshBubble()
{
    const std::optional<TodoStore::FileProblem> problem = m_store.fileProblem();
    setToolTip(problem && problem->kind == TodoStore::FileProblem::Kind::unreadable
                   ? QStringLiteral("할 일 파일을 읽을 수 없어요: ") + problem->reason
                   : QString());
    const TodoBubbleMessage message = bubbleMessage();
    const QColor accent = accentColor(m_appearance.theme());
    if (m_bubbleAccent.isValid() && m_bubbleMessage == message && m_bubbleAccent == accent)
        return false;
    m_bubbleMessage = message;
    m_bubbleAccent = accent;
    m_bubble.reset();
    m_bubblePicture = QImage();
    m_firstBubblePictureIsCurrent = false;
    m_firstBubbleWasKept.reset();
    refreshAccessibleText();
    return true;
}

const CharacterImage &WidgetView::characterImage()
{
    settleFirstCharacter();
    return *m_characterImage;
}

void WidgetView::settleFirstCharacter()
{
    if (!m_firstCharacter.valid())
        return;
    FirstCharacter first = m_firstCharacter.get();
    // A change meanwhile has made its own picture already.
    if (m_characterImage)
        return;
    m_characterImage = std::make_unique<CharacterImage>(std::move(first.image));
    m_rendered = std::move(first.rendered);
    refreshAccessibleText();
}

void WidgetView::refreshCharacter()
{
    m_characterImage = std::make_unique<CharacterImage>(characterState(), m_appearance.customCharacterImages(),
                                                        devicePixelRatioF());
    refreshAccessibleText();
}

void WidgetView::refreshAccessibleText()
{
    setAccessibleName(m_bubbleMessage.text());
    if (m_characterImage)
        setAccessibleDescription(m_characterImage->accessibleLabel());
}

const QImage &WidgetView::renderedCharacter()
{
    settleFirstCharacter();
    const double side = characterSide(m_activeCount);
    const double ratio = devicePixelRatioF();
    // On a screen of another pixel ratio a built-in picture of the other
    // resolution may serve better.
    if (m_rendered && m_rendered->devicePixelRatio != ratio)
        refreshCharacter();
    const qint64 key = m_characterImage->cacheKey();
    const TodoCharacterState state = m_characterImage->state();
    if (!m_rendered || m_rendered->pictureKey != key || m_rendered->state != state || m_rendered->side != side ||
        m_rendered->devicePixelRatio != ratio)
        m_rendered = RenderedCharacter{key, state, side, ratio, m_characterImage->render(side, ratio)};
    return m_rendered->image;
}

const QImage &WidgetView::bubblePicture()
{
    if (m_firstBubblePicture.valid()) {
        FirstBubble first = m_firstBubblePicture.get();
        if (m_firstBubblePictureIsCurrent) {
            m_bubblePicture = std::move(first.picture);
            m_firstBubbleWasKept = first.wasKept;
        }
    }
    if (m_bubblePicture.isNull() || m_bubblePicture.devicePixelRatio() != devicePixelRatioF()) {
        m_bubblePicture = SpeechBubble::picture(m_bubbleMessage, m_bubbleAccent, devicePixelRatioF());
        m_firstBubbleWasKept.reset();
    }
    return m_bubblePicture;
}

void WidgetView::settleFirstBubble()
{
    if (m_bubblePictures && m_firstBubbleWasKept && firstBubbleIsNew(*m_firstBubbleWasKept))
        m_bubblePictures->keep(m_bubbleMessage, m_bubbleAccent, m_showsNextTaskMessage, m_bubblePicture);
    m_firstBubbleWasKept.reset();
    // Loads this thread's fonts now, just after the first frame, rather
    // than later while idle.
    speechBubble();
}

bool WidgetView::firstBubbleIsNew(bool wasKept)
{
    if (!wasKept)
        return true;
    QImage drawn = SpeechBubble::picture(m_bubbleMessage, m_bubbleAccent, devicePixelRatioF());
    if (drawn == m_bubblePicture)
        return false;
    m_bubblePicture = std::move(drawn);
    update(bubbleRect().toAlignedRect());
    return true;
}

void WidgetView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    if (m_bubbleOpacity > 0) {
        painter.setOpacity(m_bubbleOpacity);
        const QPointF margin(SpeechBubble::pictureMargin, SpeechBubble::pictureMargin);
        painter.drawImage(bubbleRect().topLeft() - margin, bubblePicture());
        painter.setOpacity(1);
    }
    const QPointF margin(CharacterImage::margin(), CharacterImage::margin());
    painter.drawImage(characterRect().topLeft() - margin, renderedCharacter());
    if (m_shapeStale) {
        m_shapeStale = false;
        // After this frame: the pictures it drew are ready by then.
        QTimer::singleShot(0, this, &WidgetView::updateShape);
    }
    if (!m_hasPainted) {
        m_hasPainted = true;
        // The rest of the launch waits a moment, so that the display server
        // shows this frame before it answers the launch's other requests.
        QTimer::singleShot(firstFrameSettling, this, [this] {
            Q_EMIT firstFramePainted();
            settleFirstBubble();
        });
    }
}

void WidgetView::updateShape()
{
    if (X11WindowHints::hasCompositingManager()) {
        clearMask();
        return;
    }
    const QPointF characterMargin(CharacterImage::margin(), CharacterImage::margin());
    QRegion drawn = drawnRegion(renderedCharacter(), characterRect().topLeft() - characterMargin);
    if (m_bubbleOpacity > 0) {
        const QPointF bubbleMargin(SpeechBubble::pictureMargin, SpeechBubble::pictureMargin);
        drawn += drawnRegion(bubblePicture(), bubbleRect().topLeft() - bubbleMargin);
    }
    setMask(drawn);
}

void WidgetView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressPosition = event->globalPosition();
    m_isDragging = false;
}

void WidgetView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressPosition || !(event->buttons() & Qt::LeftButton))
        return;
    // Measured on the screen: once the drag moves the window, positions
    // inside the view no longer follow the pointer.
    const QPointF translation = event->globalPosition() - *m_pressPosition;
    if (!m_isDragging && std::hypot(translation.x(), translation.y()) < dragThreshold)
        return;
    m_isDragging = true;
    if (m_callbacks.onDragChanged)
        m_callbacks.onDragChanged(translation);
}

void WidgetView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressPosition) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const bool wasDragging = m_isDragging;
    m_pressPosition.reset();
    m_isDragging = false;
    if (wasDragging) {
        if (m_callbacks.onDragEnded)
            m_callbacks.onDragEnded();
    } else if (m_callbacks.onTap) {
        m_callbacks.onTap();
    }
}

void WidgetView::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_menu) {
        m_menu = new QMenu(this);
        QAction *settings = m_menu->addAction(QStringLiteral("설정"));
        // Once the menu has closed and let go of the keyboard, so the window
        // it opens keeps the focus.
        connect(
            settings, &QAction::triggered, this,
            [this] {
                if (m_callbacks.onOpenSettings)
                    m_callbacks.onOpenSettings();
            },
            Qt::QueuedConnection);
        QAction *close = m_menu->addAction(QStringLiteral("종료"));
        connect(close, &QAction::triggered, this, [this] {
            if (m_callbacks.onClose)
                m_callbacks.onClose();
        });
    }
    applyPopupLook(*m_menu, PlannerStyle::of(m_appearance));
    m_menu->popup(event->globalPos());
}
