/*
 * Lays text out as paragraphs on the document's pages. CreateParagraph stores definitions numbered
 * from 1, BeginParagraph makes one current and resets the line state, and PrintText or
 * ShowUnicodeText then breaks text into lines that fit the margins and draws them. The line state
 * lives in the document's TPdfParagraphState, so a later call continues where the last one
 * stopped, on a new page once the bottom margin is passed.
 */
#include "pdf/paragraphs/PdfParagraph.h"

#include "pdf/document/PdfDoc.h"
#include "pdf/page/PdfPage.h"
#include "pdf/page/PdfPageText.h"
#include "platform/Exception.h"

namespace pdf {

namespace {

// The longest beginning of `text` (at least one unit) whose width is at most `available`.
// Widths grow with the length, so a binary search finds it.
template <class Text, class Measure>
qsizetype fittingLength(const Text &text, long double available, Measure width) {
    // lo starts at 1, so a line takes at least one unit even when that unit alone is wider than
    // `available`. Each loop therefore makes progress. Lines break at any unit, not at word ends.
    qsizetype lo = 1, hi = text.size();
    while (lo < hi) {
        // mid rounds up so that `lo = mid` always moves. Example: prefix widths 10, 20, 30, 40
        // with 25 available: mid 3 is 30, too wide, so hi becomes 2; mid 2 is 20, so lo becomes 2
        // and the result is 2.
        const qsizetype mid = (lo + hi + 1) / 2;
        if (width(text.left(mid)) <= available)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// The line flow shared by the 8-bit and the wide variant.
template <class Text> struct Flow {
    TPdfPara &para;
    TPdfParagraphState &st;
    bool wide;

    TPdfPage &page() const { return *para.Document.CurrentPage(); }

    long double width(const Text &t) const {
        if constexpr (std::is_same_v<Text, QString>)
            return page().Text().UnicodeTextWidth(reinterpret_cast<const char16_t *>(t.utf16()),
                                                  static_cast<int>(t.size()));
        else
            return page().TextWidth(t);
    }

    void draw(float x, float y, const Text &line) const {
        if constexpr (std::is_same_v<Text, QString>)
            page().UnicodeTextOutStr(x, y, 0, line);
        else
            page().PrintText(x, y, 0, line);
    }

    // Continues on a new page from AddPage, in the font in use before it.
    void newPage() const {
        // The font is read before AddPage and set again on the new page, so text continues in the
        // same name, styles, size, charset and direction.
        const TPdfFontRequest font = page().FontRequest();
        para.Document.AddPage();
        st.ParaCurrentLine = para.Top;
        st.ParaContinueX = 0;
        page().SetFont(font.Name, font.Styles, font.Size, font.Charset, font.Vertical);
    }

    void run(Text rest) {
        if (st.CurrentParagraphIndex < 1 || !st.CurrentParagraph)
            throw platform::Exception(QStringLiteral("Current paragraph is nil"));
        if (rest.isEmpty())
            return;
        if (!para.Document.CurrentPage())
            throw platform::Exception(QStringLiteral("The document has no current page."));
        const QByteArray w = "W";
        // The height of "W" in the current font and size is the line step. It is measured again
        // after a page break.
        long double h = page().TextHeight(w);
        long double s = 0;
        bool justBroke = false;
        float lastX = 0;
        long double lastWidth = 0;
        while (!rest.isEmpty()) {
            const long double W = page().GetPageWidth();
            const long double H = page().GetPageHeight();
            long double available;
            // Example: W 595, margins 50 and 50, indent 20: the first line has 475 available, the
            // lines after it 495.
            if (st.ParaFirstLine)
                available = W - para.LeftMargin - para.RightMargin - para.Indent;
            else if (st.ParaContinueX != 0)
                available = W - st.ParaContinueX - para.RightMargin;
            else
                available = W - para.LeftMargin - para.RightMargin;

            qsizetype n = fittingLength(rest, available, [&](const Text &t) { return width(t); });
            // If the cut falls before a low surrogate, it steps back one unit. When only one unit
            // fits, it steps forward instead, so that the pair is drawn whole.
            if constexpr (std::is_same_v<Text, QString>) {
                // Never split a surrogate pair.
                if (n < rest.size() && rest.at(n).isLowSurrogate() && n > 1)
                    --n;
                else if (n < rest.size() && rest.at(n).isLowSurrogate())
                    ++n;
            }
            const Text line = rest.left(n);
            const long double lineWidth = width(line);

            long double x = 0;
            switch (para.Justification) {
            case jtCenter:
                // Example: W 600, left margin 40, line width 200 gives x = 300 + 20 - 100 = 220.
                x = W / 2 + para.LeftMargin / 2.0L - lineWidth / 2;
                if (s == 0 && !wide)
                    para.NewLine();
                break;
            case jtRight:
                // After a left-aligned call that left a continuation point, the right-aligned text
                // starts on a new line.
                x = W - para.RightMargin - lineWidth;
                if (st.ParaContinueX != 0)
                    para.NewLine();
                break;
            case jtLeft:
                if (st.ParaFirstLine) {
                    x = para.Indent + static_cast<long double>(para.LeftMargin);
                } else if (st.ParaContinueX != 0) {
                    // The continuation point is used once; the following lines start at the left
                    // margin.
                    x = st.ParaContinueX;
                    st.ParaContinueX = 0;
                } else {
                    x = para.LeftMargin;
                }
                break;
            }

            // y grows down the page: a line fits while y + h stays within H - BottomMargin.
            const long double y = st.ParaCurrentLine + s;
            // A line that would pass the bottom margin goes to a new page; the first line of a call
            // is checked too (unless it stands at Top or a break was just made), so that texts
            // given one by one do not run off the page.
            const bool overflow = H - para.BottomMargin < y + h;
            // justBroke keeps a line that cannot fit even on a fresh page from adding page after
            // page: after a break the line is drawn anyway.
            if (overflow && (s > 0 || (!justBroke && y > para.Top))) {
                newPage();
                h = page().TextHeight(w);
                s = 0;
                justBroke = true;
                continue; // the line is taken again from `rest` on the new page
            }

            draw(static_cast<float>(x), static_cast<float>(y), line);
            rest.remove(0, n);
            s += h;
            st.ParaFirstLine = false;
            justBroke = false;
            lastX = static_cast<float>(x);
            lastWidth = lineWidth;
        }
        // After left-aligned 8-bit text the state points at the last line drawn and its right end,
        // so the next call continues on that line. Example: ParaCurrentLine 100 with two lines of
        // h 12 gives s 24 and a current line of 112. Other text leaves the state one line below.
        if (para.Justification == jtLeft && !wide) {
            st.ParaCurrentLine = static_cast<float>(st.ParaCurrentLine + s - h);
            st.ParaContinueX = static_cast<float>(lastX + lastWidth);
        } else {
            st.ParaCurrentLine = static_cast<float>(st.ParaCurrentLine + s);
            st.ParaContinueX = 0;
        }
    }
};

} // namespace

TPdfPara::TPdfPara(TPdfDocument &document, const TPdfParagraphDefinition &d)
    : Document(document), Justification(d.Justification), Indent(d.Indent), LeftMargin(d.LeftMargin),
      RightMargin(d.RightMargin), Top(d.Top), BottomMargin(d.BottomMargin) {}

void TPdfPara::PrintText(const QByteArray &text) {
    Flow<QByteArray>{*this, Document.ParagraphState(), false}.run(text);
}

void TPdfPara::ShowUnicodeText(const QString &text) {
    Flow<QString>{*this, Document.ParagraphState(), true}.run(text);
}

void TPdfPara::SetJustification(TPdfJustificationType value) {
    Justification = value;
    // The next line is treated as a first line again, so it is indented.
    Document.ParagraphState().ParaFirstLine = true;
}

void TPdfPara::NewLine() {
    TPdfParagraphState &st = Document.ParagraphState();
    st.ParaFirstLine = true;
    st.ParaContinueX = 0;
    // The step is the height of "W" in the current page's font, the same step a line in `run`
    // takes.
    st.ParaCurrentLine = static_cast<float>(st.ParaCurrentLine + Document.CurrentPage()->TextHeight("W"));
}

float TPdfPara::GetCurrentLine() const {
    return Document.ParagraphState().ParaCurrentLine;
}

void TPdfPara::SetCurrentLine(float y) {
    Document.ParagraphState().ParaCurrentLine = y;
}

// --- the document's paragraph calls -----------------------------------------------------------------

TPdfParagraphState &TPdfDocument::ParagraphState() {
    // The state is made on first use and then shared by every paragraph of the document.
    if (!m_paragraphs)
        m_paragraphs = std::make_shared<TPdfParagraphState>();
    return *m_paragraphs;
}

int TPdfDocument::CreateParagraph(float indent, TPdfJustificationType justification, float leftMargin,
                                  float rightMargin, float top, float bottomMargin) {
    auto &defs = ParagraphState().Paragraphs;
    defs.push_back({justification, indent, leftMargin, rightMargin, top, bottomMargin});
    // The returned number is the definition's position counted from 1, the index BeginParagraph
    // expects.
    return static_cast<int>(defs.size());
}

void TPdfDocument::BeginParagraph(int index) {
    TPdfParagraphState &st = ParagraphState();
    if (index < 1 || index > static_cast<int>(st.Paragraphs.size()))
        throw platform::Exception(QStringLiteral("Incorrect paragraph index."));
    const TPdfParagraphDefinition &d = st.Paragraphs[static_cast<std::size_t>(index - 1)];
    st.CurrentParagraphIndex = index;
    st.ParaCurrentLine = d.Top;
    st.ParaFirstLine = true;
    st.ParaContinueX = 0;
    // TPdfPara copies the definition's values, so later changes to it, such as SetJustification,
    // leave the stored definition as it was.
    st.CurrentParagraph = std::make_unique<TPdfPara>(*this, d);
}

void TPdfDocument::EndParagraph() {
    TPdfParagraphState &st = ParagraphState();
    st.CurrentParagraph.reset();
    // With index 0, PrintText and ShowUnicodeText throw until BeginParagraph is called again.
    st.CurrentParagraphIndex = 0;
}

TPdfPara *TPdfDocument::CurrentParagraph() const {
    // Unlike ParagraphState, this does not create the state; without it the result is null.
    return m_paragraphs ? m_paragraphs->CurrentParagraph.get() : nullptr;
}

} // namespace pdf
