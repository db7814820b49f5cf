// Build tool: draws the program's own pictures, icons and cursors into its
// bitmaps folder.
//   drawbitmaps <folder> <name> ...
// Each name is one file the screens load (splash.jpg, add.bmp, dragmove.cur ...);
// an unknown name is an error, so the build's list and this tool stay in step.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <functional>
#include <map>

namespace {

// The program's colours: a deep blue for doors and frames, a warm gold for cards.
const QColor kBlue(0x1f, 0x4e, 0x8c);
const QColor kLightBlue(0x5b, 0x8f, 0xd0);
const QColor kGold(0xe8, 0xa8, 0x25);
const QColor kGreen(0x2e, 0x8b, 0x3e);
const QColor kRed(0xc6, 0x28, 0x28);
const QColor kInk(0x26, 0x32, 0x38);

// `hotSpot` matters only when write() produces a .cur file; the other drawings leave it at {},
// which is (0, 0), and no other file type stores it.
struct Picture {
    QImage image;
    QPoint hotSpot; // cursors only
};

// A new QImage holds undefined pixels, so the fill is needed even for a transparent canvas. The
// format keeps an alpha channel, and write() looks at that to choose how a .bmp is stored;
// drawings that cover their whole area convert to RGB32 first and so take the plain route.
QImage canvas(int w, int h, const QColor& fill = Qt::transparent)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(fill);
    return image;
}

void antialiased(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// A door in its frame, the card reader beside it: the program's emblem, drawn in a square of `size`.
void drawEmblem(QPainter& p, const QRectF& r)
{
    // The emblem is designed on a grid of 32 units, and `at` maps grid units into `r`. With a 96
    // pixel wide `r` at (16, 12), u is 3, so the door frame at (3, 2, 18, 28) lands at (25, 18)
    // and measures 54 × 84. Only the width sets the scale, so `r` has to be square to keep the
    // drawing inside it.
    const qreal u = r.width() / 32.0;
    auto at = [&](qreal x, qreal y, qreal w, qreal h) { return QRectF(r.x() + x * u, r.y() + y * u, w * u, h * u); };
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(at(3, 2, 18, 28), 2 * u, 2 * u);
    QLinearGradient leaf(at(5, 4, 14, 24).topLeft(), at(5, 4, 14, 24).bottomRight());
    leaf.setColorAt(0, kLightBlue.lighter(130));
    leaf.setColorAt(1, kLightBlue);
    p.setBrush(leaf);
    p.drawRect(at(5, 4, 14, 24));
    p.setBrush(kGold);
    p.drawEllipse(at(15, 15, 3, 3));
    // The reader and a card held to it.
    p.setBrush(kInk);
    p.drawRoundedRect(at(23, 10, 6, 11), 1.2 * u, 1.2 * u);
    p.setBrush(kGreen.lighter(140));
    p.drawEllipse(at(25, 12, 2, 2));
    // The card is tilted about its own top-left corner: the origin moves to grid point (19, 19)
    // and turns 18 degrees counter-clockwise. From there up to the restore, coordinates are
    // relative to that corner, which is why they are scaled by `u` but not passed through `at`.
    // The restore also brings back the caller's pen and brush.
    p.save();
    p.translate(at(19, 19, 0, 0).topLeft());
    p.rotate(-18);
    p.setBrush(kGold);
    p.setPen(QPen(kGold.darker(140), 0.8 * u));
    p.drawRoundedRect(QRectF(0, 0, 11 * u, 7 * u), 1.2 * u, 1.2 * u);
    p.setPen(Qt::NoPen);
    p.setBrush(kGold.darker(130));
    p.drawRect(QRectF(1.5 * u, 1.5 * u, 3 * u, 2.2 * u));
    p.restore();
}

Picture windowIcon()
{
    QImage image = canvas(32, 32);
    QPainter p(&image);
    antialiased(p);
    drawEmblem(p, QRectF(0, 0, 32, 32));
    // The painter is still active on `image` here, and QImage makes a deep copy in that case, so
    // the returned picture doesn't share pixels with a canvas that is being painted.
    return { image, {} };
}

Picture aboutLogo()
{
    // RGB32 has no alpha channel, so men2.bmp is written by the image library and not by
    // bitmapWithAlpha(). The conversion must come before the painter opens on the image.
    QImage image = canvas(128, 128, Qt::white).convertToFormat(QImage::Format_RGB32);
    QPainter p(&image);
    antialiased(p);
    // Beyond the radius of 70 the gradient goes on with its last colour, so the corners, about 88
    // pixels from the centre, are plain white.
    QRadialGradient glow(QPointF(64, 60), 70);
    glow.setColorAt(0, QColor(0xea, 0xf2, 0xfb));
    glow.setColorAt(1, Qt::white);
    p.fillRect(image.rect(), glow);
    // 96 pixels wide at x = 16 centres the emblem in 128. It ends at y = 108, exactly where the
    // text's rectangle begins.
    drawEmblem(p, QRectF(16, 12, 96, 96));
    p.setPen(kBlue);
    QFont f(QStringLiteral("DejaVu Sans"));
    // A size in pixels, unlike one in points, doesn't change with the screen's resolution, so the
    // text fits its 18 pixel strip on any build machine.
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(0, 108, 128, 18), Qt::AlignCenter, QStringLiteral("VARNEL"));
    return { image, {} };
}

Picture splash()
{
    QImage image = canvas(480, 280, Qt::white).convertToFormat(QImage::Format_RGB32);
    QPainter p(&image);
    antialiased(p);
    QLinearGradient sky(0, 0, 0, 280);
    sky.setColorAt(0, QColor(0xf4, 0xf8, 0xfd));
    sky.setColorAt(1, QColor(0xd6, 0xe4, 0xf5));
    p.fillRect(image.rect(), sky);
    // A band of doors along the foot, fading to the right.
    for (int i = 0; i < 9; ++i) {
        QColor c = kBlue;
        // The alpha has to stay above 0 up to the last door: for i = 8 it is 0.22 - 0.16 = 0.06.
        // That door starts at x = 20 + 8 * 52 = 436 and ends at 470, inside the 480 pixel canvas.
        // More doors would need a smaller step in both.
        c.setAlphaF(0.22 - i * 0.02);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(20 + i * 52, 206, 34, 60), 3, 3);
    }
    p.setPen(QPen(kBlue, 3));
    p.drawLine(0, 272, 480, 272);
    p.setPen(QPen(kGold, 3));
    p.drawLine(0, 277, 480, 277);
    drawEmblem(p, QRectF(24, 24, 72, 72));
    // The title is Chinese, so the family named here is one that has those characters.
    QFont f(QStringLiteral("Noto Sans CJK TC"));
    f.setPixelSize(15);
    p.setFont(f);
    p.setPen(kBlue);
    // The text starts at x = 108, 12 pixels right of the emblem, which ends at 24 + 72 = 96.
    p.drawText(QRectF(108, 36, 350, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("門禁與考勤管理系統"));
    return { image, {} };
}

// A pale paper with faint ruled lines and a watermark door: stretched behind whole dialogs.
Picture decoration()
{
    QImage image = canvas(320, 240, QColor(0xf7, 0xf9, 0xfc)).convertToFormat(QImage::Format_RGB32);
    QPainter p(&image);
    antialiased(p);
    p.setPen(QPen(QColor(0xe3, 0xea, 0xf3), 1));
    for (int y = 20; y < 240; y += 20)
        p.drawLine(0, y, 320, y);
    // Set after the lines, so that only the emblem is faded; the lines already have a pale colour
    // of their own. The emblem ends at (310, 230), 10 pixels short of the right and bottom edges.
    p.setOpacity(0.08);
    drawEmblem(p, QRectF(190, 110, 120, 120));
    return { image, {} };
}

// The triangle fills the box (x, y, w, h): its upright side lies on one vertical edge and its tip
// at half height on the other, so both directions take the same box.
QPolygonF arrow(qreal x, qreal y, qreal w, qreal h, bool right)
{
    QPolygonF a;
    if (right)
        a << QPointF(x, y) << QPointF(x + w, y + h / 2) << QPointF(x, y + h);
    else
        a << QPointF(x + w, y) << QPointF(x, y + h / 2) << QPointF(x + w, y + h);
    return a;
}

// The picker's move pictures: one or two triangles pointing right or left, with a bar for "all".
Picture moveButton(bool right, bool all)
{
    QImage image = canvas(16, 16);
    QPainter p(&image);
    antialiased(p);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    if (all) {
        // Pointing right, the triangles span x = 2 to 8 and 7 to 13 and the bar 13.5 to 15;
        // pointing left, the bar comes first, at 1 to 2.5. The bar is thus on the side the
        // triangles point to.
        p.drawPolygon(arrow(right ? 2 : 7, 3, 6, 10, right));
        p.drawPolygon(arrow(right ? 7 : 2, 3, 6, 10, right));
        p.drawRect(QRectF(right ? 13.5 : 1, 3, 1.5, 10));
    } else {
        p.drawPolygon(arrow(right ? 5 : 4, 3, 7, 10, right));
    }
    return { image, {} };
}

// The calendar's year and half-year pictures: double chevrons left or right, or a chevron up or down.
Picture calendarButton(const QString& direction)
{
    QImage image = canvas(16, 16);
    QPainter p(&image);
    antialiased(p);
    p.setPen(QPen(kBlue, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // `c` is the middle of the chevron, and the sign of `d` puts the tip on one side or the other.
    // chevron(5, true) runs from x = 2 to a tip at 8, chevron(6, false) from x = 9 to a tip at 3.
    auto chevron = [&](qreal c, bool right) {
        const qreal d = right ? 3 : -3;
        p.drawPolyline(QPolygonF { QPointF(c - d, 3.5), QPointF(c + d, 8), QPointF(c - d, 12.5) });
    };
    if (direction == QLatin1String("left")) {
        chevron(6, false);
        chevron(11, false);
    } else if (direction == QLatin1String("right")) {
        chevron(5, true);
        chevron(10, true);
    } else {
        // Any direction other than left, right and up is drawn as down. y grows downwards, so for
        // up d = -3 puts the ends at y = 11 and the tip at 5.
        const qreal d = direction == QLatin1String("up") ? -3 : 3;
        p.drawPolyline(QPolygonF { QPointF(3.5, 8 - d), QPointF(8, 8 + d), QPointF(12.5, 8 - d) });
    }
    return { image, {} };
}

Picture newPicture()
{
    QImage image = canvas(16, 16);
    QPainter p(&image);
    antialiased(p);
    QPainterPath sheet;
    // Coordinates ending in .5 centre the 1 pixel pen on a pixel: an edge at x = 2.5 covers 2 to 3
    // exactly and isn't smeared over two columns by the antialiasing. The step from (9.5, 1.5) to
    // (12.5, 4.5) is the cut corner of the sheet.
    sheet.moveTo(2.5, 1.5);
    sheet.lineTo(9.5, 1.5);
    sheet.lineTo(12.5, 4.5);
    sheet.lineTo(12.5, 14.5);
    sheet.lineTo(2.5, 14.5);
    sheet.closeSubpath();
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    // The badge is centred on (12, 12), where the two strokes of the plus cross. It is drawn after
    // the sheet because it covers the sheet's lower right corner.
    p.drawEllipse(QRectF(8, 8, 8, 8));
    p.setPen(QPen(Qt::white, 1.6));
    p.drawLine(QPointF(12, 9.7), QPointF(12, 14.3));
    p.drawLine(QPointF(9.7, 12), QPointF(14.3, 12));
    return { image, {} };
}

Picture deletePicture()
{
    QImage image = canvas(16, 16);
    QPainter p(&image);
    antialiased(p);
    p.setPen(QPen(kRed, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    return { image, {} };
}

Picture locatePicture()
{
    QImage image = canvas(16, 16);
    QPainter p(&image);
    antialiased(p);
    p.setPen(QPen(kBlue, 1.8));
    p.setBrush(QColor(0xdd, 0xea, 0xf8));
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
    // The lens has its centre at (6, 6), so (10, 10) lies just outside its rim; the round cap of
    // the 3 pixel pen closes the gap.
    p.drawLine(QPointF(10, 10), QPointF(14, 14));
    return { image, {} };
}

// Cursors, 32 × 32, with their hot spot.
QPainterPath pointerPath()
{
    QPainterPath arrow;
    // The tip at (1, 1) is also the hot spot dragMoveCursor() returns; moving one means moving the
    // other.
    arrow.moveTo(1, 1);
    arrow.lineTo(1, 18);
    arrow.lineTo(5.5, 14);
    arrow.lineTo(8.5, 21);
    arrow.lineTo(11, 20);
    arrow.lineTo(8, 13);
    arrow.lineTo(14, 13);
    arrow.closeSubpath();
    return arrow;
}

Picture dragMoveCursor()
{
    QImage image = canvas(32, 32);
    QPainter p(&image);
    antialiased(p);
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(Qt::black);
    p.drawPath(pointerPath());
    // The item carried: a small list entry under the pointer.
    p.setPen(QPen(kInk, 1, Qt::DashLine));
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawRect(QRectF(12.5, 20.5, 16, 9));
    p.setPen(QPen(kBlue, 1.5));
    p.drawLine(QPointF(15, 25), QPointF(26, 25));
    return { image, { 1, 1 } };
}

Picture noDropCursor()
{
    QImage image = canvas(32, 32);
    QPainter p(&image);
    antialiased(p);
    // The wider white ring goes down first, and the 3 pixel red one over it leaves a white edge of
    // 1 pixel on both sides, so the cursor shows on dark and red backgrounds too.
    p.setPen(QPen(Qt::white, 5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5, 5, 22, 22));
    p.setPen(QPen(kRed, 3));
    p.drawEllipse(QRectF(5, 5, 22, 22));
    p.drawLine(QPointF(8.5, 23.5), QPointF(23.5, 8.5));
    return { image, { 16, 16 } };
}

Picture handCursor()
{
    QImage image = canvas(32, 32);
    QPainter p(&image);
    antialiased(p);
    QPainterPath hand;
    // The outline starts at the left of the raised finger, goes over its tip, across the other
    // fingers and back round the palm and thumb. closeSubpath() draws the finger's long left side,
    // from (7, 16.5) up to (7, 3).
    hand.moveTo(7, 3);
    hand.cubicTo(7, 1, 10, 1, 10, 3);
    hand.lineTo(10, 11);
    hand.lineTo(10, 9.5);
    hand.cubicTo(10, 7.5, 13, 7.5, 13, 9.5);
    hand.lineTo(13, 11);
    hand.cubicTo(13, 9, 16, 9, 16, 11);
    hand.lineTo(16, 12);
    hand.cubicTo(16, 10, 19, 10, 19, 12);
    hand.lineTo(19, 19);
    hand.cubicTo(19, 23, 17, 26, 13, 26);
    hand.lineTo(11, 26);
    hand.cubicTo(8, 26, 6, 24, 4, 20);
    hand.lineTo(2, 16);
    hand.cubicTo(1, 14, 3, 12.5, 5, 14.5);
    hand.lineTo(7, 16.5);
    hand.closeSubpath();
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::white);
    p.drawPath(hand);
    // The hot spot lies at the raised finger's tip, so it has to follow if the start of the path
    // moves.
    return { image, { 8, 1 } };
}

// The table is built at the first call and shared afterwards, so iterators from separate calls in
// main() belong to the same map. It holds functions, not images: a picture is drawn only when its
// name is asked for. A new picture needs an entry here under its exact file name.
const std::map<QString, std::function<Picture()>>& pictures()
{
    static const std::map<QString, std::function<Picture()>> all {
        { QStringLiteral("morden.ico"), windowIcon },
        { QStringLiteral("men2.bmp"), aboutLogo },
        { QStringLiteral("splash.jpg"), splash },
        { QStringLiteral("text.bmp"), decoration },
        { QStringLiteral("add.bmp"), [] { return moveButton(true, false); } },
        { QStringLiteral("addall.bmp"), [] { return moveButton(true, true); } },
        { QStringLiteral("previous.bmp"), [] { return moveButton(false, false); } },
        { QStringLiteral("remall.bmp"), [] { return moveButton(false, true); } },
        { QStringLiteral("downyear.bmp"), [] { return calendarButton(QStringLiteral("left")); } },
        { QStringLiteral("upyear.bmp"), [] { return calendarButton(QStringLiteral("right")); } },
        { QStringLiteral("uppage.bmp"), [] { return calendarButton(QStringLiteral("up")); } },
        { QStringLiteral("downpage.bmp"), [] { return calendarButton(QStringLiteral("down")); } },
        { QStringLiteral("new.bmp"), newPicture },
        { QStringLiteral("delete.bmp"), deletePicture },
        { QStringLiteral("locate.bmp"), locatePicture },
        { QStringLiteral("dragmove.cur"), dragMoveCursor },
        { QStringLiteral("nodrop01.cur"), noDropCursor },
        { QStringLiteral("h_point.cur"), handCursor },
    };
    return all;
}

// Overwrites two bytes in place, low byte first; `bytes` must already reach past at + 1.
void put16(QByteArray& bytes, int at, int value)
{
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char((value >> 8) & 0xFF);
}

// Appends, low byte first whatever the machine's own order: 122 becomes 7A 00 00 00. The order of
// the calls is therefore the layout of the file.
void put32(QByteArray& bytes, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

// A 32-bit bitmap with an alpha mask (a version 4 header), so that button
// pictures keep their transparent background; the image library writes only 24 bits.
QByteArray bitmapWithAlpha(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // Four bytes per pixel make each row a multiple of 4, as the format demands, so no padding is
    // needed. A 16 × 16 picture has 1024 bytes of pixels and a file of 14 + 108 + 1024 = 1146
    // bytes.
    const quint32 pixels = quint32(image.width() * image.height() * 4);
    QByteArray bytes("BM");
    put32(bytes, 14 + 108 + pixels);
    put32(bytes, 0);
    // Offset of the pixels: the file header of 14 bytes plus the information header of 108, whose
    // own size comes next.
    put32(bytes, 14 + 108);
    put32(bytes, 108);
    put32(bytes, quint32(image.width()));
    put32(bytes, quint32(image.height())); // rows from the bottom up
    // Two 16-bit fields in one call: the low half is written first, giving 01 00 20 00.
    put32(bytes, 1 | (32 << 16)); // planes, bits per pixel
    put32(bytes, 3); // bit fields
    put32(bytes, pixels);
    put32(bytes, 2835);
    put32(bytes, 2835);
    put32(bytes, 0);
    put32(bytes, 0);
    // The masks for red, green, blue and alpha, in that order. They match the layout of QRgb,
    // 0xAARRGGBB, so the pixels below can be written as they are.
    put32(bytes, 0x00FF0000);
    put32(bytes, 0x0000FF00);
    put32(bytes, 0x000000FF);
    put32(bytes, 0xFF000000);
    put32(bytes, 0x73524742); // sRGB
    // 36 bytes of colour end points and 12 of gamma, left at zero, complete the header: 40 + 16 +
    // 4 + 48 = 108.
    bytes.append(QByteArray(36 + 12, '\0'));
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            put32(bytes, line[x]);
    }
    return bytes;
}

// Chooses the encoder by the file's suffix: a .bmp with alpha is assembled by hand, a .cur is a
// patched icon, and anything else goes to the image library. False means the picture could not be
// encoded, opened or written in full.
bool write(const Picture& picture, const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("bmp") && picture.image.hasAlphaChannel()) {
        const QByteArray bytes = bitmapWithAlpha(picture.image);
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    if (suffix == QLatin1String("cur")) {
        // A cursor file is an icon file of type 2 whose entry carries the hot
        // spot where an icon keeps its planes and bit count.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter ico(&buffer, "ico");
        // The patches below reach into the 6 byte file header and the first 16 byte entry, so
        // fewer than 22 bytes can't be a usable icon.
        if (!ico.write(picture.image) || bytes.size() < 22)
            return false;
        put16(bytes, 2, 2);
        // The first entry starts at byte 6; its fields at offsets 4 and 6 take the hot spot's x
        // and y. For the hand cursor, bytes 10 to 13 become 08 00 01 00.
        put16(bytes, 6 + 4, picture.hotSpot.x());
        put16(bytes, 6 + 6, picture.hotSpot.y());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    QImageWriter writer(path, suffix == QLatin1String("jpg") ? "jpeg" : suffix.toLatin1());
    if (suffix == QLatin1String("jpg"))
        writer.setQuality(92);
    return writer.write(picture.image);
}

} // namespace

// Exit code 2 means wrong usage, 1 a failure. The first name that fails ends the run, and files
// written before it stay in the folder.
int main(int argc, char** argv)
{
    // Drawing text needs a QGuiApplication. It also removes the options it knows from argc and
    // argv, so the arguments are counted after it.
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: drawbitmaps <folder> <name> ...\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "drawbitmaps: cannot make %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const QString name = QString::fromLocal8Bit(argv[i]);
        // The match is exact, including upper and lower case.
        const auto it = pictures().find(name);
        if (it == pictures().end()) {
            std::fprintf(stderr, "drawbitmaps: no drawing for %s\n", argv[i]);
            return 1;
        }
        if (!write(it->second(), folder + QLatin1Char('/') + name)) {
            std::fprintf(stderr, "drawbitmaps: cannot write %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
