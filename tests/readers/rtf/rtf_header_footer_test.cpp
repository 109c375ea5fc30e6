// Header and footer texts read from RTF: into their own chains, with their page ranges, and the
// items' "Data" property.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/header_footers.h"
#include "model/rtf_text.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "readers/reader_classes.h"
#include "readers/rtf_text_io.h"

namespace kelvra {
namespace {

std::string ChainText(PTParagraph first) {
  std::string out;
  for (PTParagraph p = first; p; p = p->Next) {
    if (p != first) out += "|";
    for (PTLine l = p->FirstLine; l; l = l->Next) out.append(reinterpret_cast<const char*>(l->Text), l->Len);
  }
  return out;
}

TEST(HeaderFooterData, ReadsRtfIntoTheItemsChain) {
  StartReaderUnits();
  TWPRTFTextIo e;
  TWPSpecialTextProperty* item = e.FindOrAddHeaderFooter(wpraOnAllPages, wpIsHeader);
  item->RtfText().SetAsString("{\\rtf1 Page head\\par second}");
  EXPECT_EQ(ChainText(item->Paragraphs), "Page head|second");
  EXPECT_FALSE(item->IsEmpty());
  // The body is not touched.
  EXPECT_EQ(ChainText(e.FirstPar), "");
  // Writing needs a writer class, which this system does not register.
  EXPECT_THROW(item->RtfText().GetAsString(), EClassNotFound);
  item->SetRtfText(nullptr);
  EXPECT_TRUE(item->IsEmpty());
}

TEST(HeaderFooterData, ABareStoreReadsNothing) {
  TWPRTFText e;
  TWPSpecialTextProperty* item = e.FindOrAddHeaderFooter(wpraOnAllPages, wpIsHeader);
  item->RtfText().SetAsString("{\\rtf1 text}");
  EXPECT_EQ(item->Paragraphs, nullptr);
  EXPECT_EQ(item->RtfText().GetAsString(), "");
}

}  // namespace
}  // namespace kelvra
