#pragma once

#include <QByteArray>
#include <QImage>

// Turns a picture the user picked into the PNG bytes stored as a character
// picture. Pure functions of the picture: any thread, no shared state.
namespace CharacterImageProcessor {

// The picture as PNG, nothing scaled: same pixel size, alpha kept (or
// absent) as it is. Throws AppearanceError unsupportedImage for a null
// picture or when encoding fails.
QByteArray normalizedPNGData(const QImage &image);

// The picture as PNG at its own pixel size, with the background made
// transparent. The character is cut out by GrabCut seeded with the picture's
// border (and any transparent pixels) as background and everything else as
// probable foreground; large pictures are segmented at a reduced size and
// the mask scaled back up, which also softens its edge. Throws
// AppearanceError: unsupportedImage for a null picture; foregroundNotFound
// when nothing or everything comes out as foreground (a uniform colour, a
// picture too small to have an inside); backgroundRemovalFailed for any
// other failure. Takes up to a few hundred milliseconds: keep it off the
// main thread for large pictures.
QByteArray pngDataWithBackgroundRemoved(const QImage &image);

} // namespace CharacterImageProcessor
