#pragma once
// Paragraph text flow: definitions kept by the document, and TPdfPara, which breaks texts into
// lines between the margins, places them by the justification and continues on new pages.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace pdf {

class TPdfDocument;

enum TPdfJustificationType : std::uint8_t { jtLeft, jtCenter, jtRight };

// One paragraph definition; positions are page coordinates (points, origin top left, y down).
struct TPdfParagraphDefinition {
    TPdfJustificationType Justification = jtLeft;
    float Indent = 0;
    float LeftMargin = 0;   // the text's left edge
    float RightMargin = 0;  // kept free at the page's right edge
    float Top = 0;          // y of the first line on every page the paragraph reaches
    float BottomMargin = 0; // kept free at the page's bottom edge
};

class TPdfPara {
public:
    TPdfPara(TPdfDocument &document, const TPdfParagraphDefinition &definition);

    TPdfDocument &Document;
    TPdfJustificationType Justification;
    float Indent;
    float LeftMargin;
    float RightMargin;
    float Top;
    float BottomMargin;

    // 8-bit text (system code page), drawn with the page's PrintText.
    void PrintText(const QByteArray &text);
    // Wide text, drawn with UnicodeTextOutStr.
    void ShowUnicodeText(const QString &text);
    void SetJustification(TPdfJustificationType value);
    void NewLine();
    float GetCurrentLine() const;
    void SetCurrentLine(float y);
};

// The document's paragraph state.
struct TPdfParagraphState {
    std::vector<TPdfParagraphDefinition> Paragraphs;
    int CurrentParagraphIndex = 0; // 1-based; 0 when none is begun
    std::unique_ptr<TPdfPara> CurrentParagraph;
    bool ParaFirstLine = true;
    float ParaContinueX = 0; // where left-justified text continues; 0: at the margin
    float ParaCurrentLine = 0;
};

} // namespace pdf
