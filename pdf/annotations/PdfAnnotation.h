#pragma once
// TPdfAnnotation: a short-lived builder. The page's Add...Annotation calls fill one and let it write
// the annotation's objects into the document's object table.
#include "pdf/annotations/PdfAnnotationTypes.h"
#include "pdf/objects/PdfTypes.h"

#include <QByteArray>
#include <QString>
#include <array>

namespace pdf {

class TPdfPage;
class TPdfDictionaryObject;
class TPdfDocument;

// The /Name written for an icon or stamp.
QByteArray TextAnnotationName(TPdfTextAnnotationType type);
QByteArray StampAnnotationName(TPdfStampAnnotationType type);

class TPdfAnnotation {
public:
    explicit TPdfAnnotation(TPdfPage &page) : m_page(page) {}

    TColor Color() const { return m_color; }
    void SetColor(TColor color) { m_color = color < 1 ? 0 : color; } // below 1 is black
    TPdfAnnotationSubType SubType = asTextNotes;
    QByteArray StampName;
    QByteArray Contents;
    int Justification = 0;
    bool Open = false;
    // Left, top, right, bottom in page coordinates; a line keeps x1, y1, x2, y2 here.
    std::array<long double, 4> Rect{};
    QByteArray IconName; // text note icon
    QString FilePath;    // attachment, sound or movie file

    // Builds the annotation dictionary and its dependents and appends it to the page's /Annots.
    // The file of an attachment or sound is read first, so a file that cannot be read leaves the
    // page and the object table untouched.
    void AddAnnotationObject();

private:
    TPdfDictionaryObject *fileSpecification(TPdfDocument &doc, const QByteArray &data);

    TPdfPage &m_page;
    TColor m_color = 0;
};

} // namespace pdf
