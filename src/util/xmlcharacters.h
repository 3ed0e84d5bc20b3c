#ifndef XMLCHARACTERS_H
#define XMLCHARACTERS_H

#include <QString>

// `text` without the characters that an XML file cannot hold (control
// characters other than tab, line feed and carriage return, unpaired
// surrogates, U+FFFE and U+FFFF). A parser hands such characters on from
// character references like "&#xD800;"; kept, they would be written back as
// "?" and a name would not survive a save.
QString xmlCharactersOnly(const QString& text);

#endif
