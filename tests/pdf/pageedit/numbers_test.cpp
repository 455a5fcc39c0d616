// Real numbers of a loaded file keep their value through saving and page copying, and are written
// as the shortest text that reads back to it.
#include "tests/pdf/reader/MiniPdf.h"

#include "TestSupport.h"
#include "pdf/document/PdfDoc.h"
#include "platform/Clock.h"
#include "platform/Ui.h"

#include <charconv>
#include <gtest/gtest.h>

using namespace pdf;

namespace {

struct NumberCase {
    const char *inFile;
    const char *written;
};

const NumberCase kNumbers[] = {
    {"132.24", "132.24"},                           // float noise once: 132.24000548
    {"0.1", "0.1"},                                 //
    {"0.000001", "0.000001"},                       // small
    {"0.00000000123", "0.00000000123"},             // past eight decimals
    {"12345678.9", "12345678.9"},                   // large: a float holds 12345679
    {"98765432109.125", "98765432109.125"},         //
    {"3.14159265358979", "3.14159265358979"},       // many decimals
    {"-271.828182845904", "-271.828182845904"},     // negative
    {"-0.5", "-0.5"},                               //
    {"-.75", "-0.75"},                              // no whole part
    {"+.25", "0.25"},                               //
    {"5.", "5"},                                    // no fraction
    {"1.10", "1.1"},                                // trailing zero
    {"-0.0", "0"},                                  //
    {"0.30000000000000004", "0.30000000000000004"}, // the double after 0.3
};

double parsed(const char *text) {
    QByteArray t(text);
    if (t.startsWith('+'))
        t.remove(0, 1);
    double v = 0;
    std::from_chars(t.constData(), t.constData() + t.size(), v);
    return v;
}

// The numbers of /Values on page 1 (and in its annotation's /Rect) of a written file.
std::vector<TPdfNumericObject *> valuesOf(TPdfDocument &doc, TPdfDictionaryObject *page) {
    std::vector<TPdfNumericObject *> numbers;
    auto *values = static_cast<TPdfArrayObject *>(doc.Resolve(page->ValueByKey("Values")));
    EXPECT_TRUE(values && values->ObjectType() == otArray);
    if (!values)
        return numbers;
    for (int i = 0; i < values->ItemCount(); ++i)
        numbers.push_back(static_cast<TPdfNumericObject *>(doc.Resolve(values->GetIndexedItem(i))));
    return numbers;
}

} // namespace

TEST(LoadedNumbers, ReadCopiedAndWrittenAsTheShortestTextOfTheirValue) {
    const platform::PinnedClock clock{QDateTime(QDate(2026, 5, 4), QTime(13, 14, 15))};
    const platform::ScopedScriptedUi ui;
    const QString dir = testsupport::TestDir();
    QByteArray list;
    for (const NumberCase &c : kNumbers)
        list += QByteArray(c.inFile) + ' ';
    std::vector<minipdf::Object> objects = minipdf::SimpleDocument({minipdf::TextContent("Numbers")});
    objects[3].body = "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R "
                      "/MediaBox [0 0 612.3 792.17] /Values [" +
                      list + "] /Annots [6 0 R] >>";
    objects.push_back({6, "<< /Type /Annot /Subtype /Square /Rect [10.05 20.333 110.7 120.125] /P 4 0 R >>"});
    minipdf::Builder b;
    b.AddSection(objects, "/Root 1 0 R");
    const QString in = dir + "numbers.pdf";
    ASSERT_TRUE(b.Save(in));

    // Saved as loaded, and the page copied into a new document.
    TPdfDocument saved;
    ASSERT_EQ(saved.LoadFromFile(in), 1);
    saved.FileName = dir + "numbers-saved.pdf";
    saved.SetAutoLaunch(false);
    saved.BeginDoc();
    saved.EndDoc();
    TPdfDocument source;
    ASSERT_EQ(source.LoadFromFile(in), 1);
    TPdfDocument copied;
    copied.FileName = dir + "numbers-copied.pdf";
    copied.SetAutoLaunch(false);
    copied.BeginDoc();
    copied.CopyPageFromDocument(source, 0, 0);
    copied.EndDoc();

    for (const QString &out : {saved.FileName, copied.FileName}) {
        SCOPED_TRACE(out.toStdString());
        EXPECT_TRUE(testsupport::QpdfClean(out));
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.contains("/MediaBox [ 0 0 612.3 792.17 ]")) << bytes.constData();
        EXPECT_TRUE(bytes.contains("/Rect [ 10.05 20.333 110.7 120.125 ]"));
        TPdfDocument written;
        ASSERT_GE(written.LoadFromFile(out), 1);
        const std::vector<TPdfNumericObject *> numbers = valuesOf(written, written.PageList[0].Page);
        ASSERT_EQ(numbers.size(), std::size(kNumbers));
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            EXPECT_EQ(numbers[i]->Text().toStdString(), kNumbers[i].written) << kNumbers[i].inFile;
            EXPECT_EQ(numbers[i]->Value(), parsed(kNumbers[i].inFile)) << kNumbers[i].inFile;
        }
    }
}

TEST(LoadedNumbers, TextHasNoExponentAndWriterNumbersKeepTheirDigits) {
    EXPECT_EQ(TPdfNumericObject::Real(nullptr, 1e-7)->Text(), "0.0000001");
    EXPECT_EQ(TPdfNumericObject::Real(nullptr, 1e20)->Text(), "100000000000000000000");
    EXPECT_EQ(TPdfNumericObject::Real(nullptr, 12.3)->Text(), "12.3");
    // A single-precision value the writer makes is written with the digits of its stored value.
    EXPECT_EQ(TPdfNumericObject(nullptr, 12.3f).Text(), "12.3000002");
}
