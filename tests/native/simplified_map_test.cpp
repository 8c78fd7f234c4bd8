#include <gtest/gtest.h>

#include <string>

#include "engine/simplified_map.h"

// What the name dialog hands to the code page 932 conversion for what the player typed.
TEST(NameForms, TypedTextBecomesTheFormsCodePage932Has) {
  const struct {
    std::u16string typed, mapped;
  } cases[] = {
      {u"", u""},
      {u"Taro 7!", u"Taro 7!"},
      {u"广", u"广"},      // in code page 932 as it is, though it has a traditional form
      {u"山田", u"山田"},
      {u"张伟", u"張偉"},  // the traditional form
      {u"马发邓", u"馬發鄧"},  // 发: 發 is listed before 髮
      {u"说", u"説"},      // 說 is not in code page 932, its Japanese form is
      {u"脏", u"臟"},      // 髒 has no form there at all, the next listed one has
      {u"a张b", u"a張b"},
      {u"约翰·史密斯", u"約翰・史密斯"},  // the middle dot of a foreign name: 81 45 in code page 932
      {u"嬷", u"嬷"},      // no form: left for the conversion to make '?'
      {u"José", u"José"},  // not a simplified character: the same
      // Outside the BMP: a form when the table has one, else one '?' a character.
      {u"\U0002B695", u"鰤"},
      {u"\U0003129C", u"?"},
      {u"\U0001F600张", u"?張"},
      {u"\U0001F600\U0001F600", u"??"},
      // Lone surrogates, at either end and amid text.
      {std::u16string(u"\xD83D") + u"a", u"?a"},
      {std::u16string(u"a") + u"\xDE00", u"a?"},
      {std::u16string(u"\xDE00\xD83D") + u"张", u"??張"},
  };
  for (const auto &c : cases) EXPECT_EQ(WithCp932Forms(c.typed), c.mapped) << "case " << (&c - cases);
}

// The look-up finds every entry, the first and the last among them, and nothing between.
TEST(NameForms, EveryEntryIsFoundAndNothingElse) {
  ASSERT_GT(Cp932FormCount, 1000u);
  for (size_t i = 0; i < Cp932FormCount; ++i) {
    const Cp932Form &form = Cp932Forms[i];
    ASSERT_EQ(Cp932FormOf(form.from), form.to) << std::hex << uint32_t(form.from);
    if (i > 0) {
      ASSERT_LT(Cp932Forms[i - 1].from, form.from) << "sorted, each once";
    }
    ASSERT_NE(form.to, 0);
    ASSERT_FALSE(form.to >= 0xD800 && form.to <= 0xDFFF) << "a whole character";
    char32_t next = form.from + 1;
    if (i + 1 == Cp932FormCount || Cp932Forms[i + 1].from != next) {
      EXPECT_EQ(Cp932FormOf(next), 0);
    }
  }
  EXPECT_EQ(Cp932FormOf(Cp932Forms[0].from - 1), 0);
  EXPECT_EQ(Cp932FormOf(0), 0);
  EXPECT_EQ(Cp932FormOf(0x10FFFF), 0);
}
