/*
 * Writes a DOM document to UTF-8 bytes in memory, and keeps a QTransform in six element attributes
 * that can be read back.
 */
#include "domxml.h"

#include <QBuffer>
#include <QTextStream>

QByteArray xmlFileContent(const QDomDocument& doc)
{
    QByteArray content;
    QBuffer buffer(&content);
    buffer.open(QIODevice::WriteOnly);
    QTextStream out(&buffer);
    // Must come before the save, since text already written would have used the stream's default
    // codec.
    out.setCodec("UTF-8");
    doc.save(out, 2);
    // The stream holds text back in its own buffer; without this flush the returned bytes could be
    // cut short.
    out.flush();
    return content;
}

void setMatrixAttributes(QDomElement& element, const QTransform& matrix)
{
    element.setAttribute(QStringLiteral("m11"), matrix.m11());
    element.setAttribute(QStringLiteral("m12"), matrix.m12());
    element.setAttribute(QStringLiteral("m21"), matrix.m21());
    element.setAttribute(QStringLiteral("m22"), matrix.m22());
    element.setAttribute(QStringLiteral("dx"), matrix.dx());
    element.setAttribute(QStringLiteral("dy"), matrix.dy());
}

QTransform matrixAttributes(const QDomElement& element)
{
    // An element with none of these attributes therefore gives an all-zero matrix, not the
    // identity.
    auto term = [&element](const char* attribute) { return element.attribute(QLatin1String(attribute)).toDouble(); };
    return QTransform(term("m11"), term("m12"), term("m21"), term("m22"), term("dx"), term("dy"));
}
