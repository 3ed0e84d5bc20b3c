#ifndef DOMXML_H
#define DOMXML_H

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QTransform>

// An XML file as this program writes them: UTF-8 (without an XML declaration
// readers take UTF-8; never the locale's codec), nested levels indented by 2.
QByteArray xmlFileContent(const QDomDocument& doc);

// The six terms of a 2D affine matrix as the attributes m11, m12, m21, m22,
// dx and dy of an element, and back (a term missing or not a number reads as 0).
void setMatrixAttributes(QDomElement& element, const QTransform& matrix);
QTransform matrixAttributes(const QDomElement& element);

#endif
