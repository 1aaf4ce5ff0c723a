#include "model/settings/PhotoToolSettings.h"

#include "model/json/JsonRecord.h"

namespace pelmorant {

const JsonRecord<PhotoDrawSettings>& DescribeJson(JsonTag<PhotoDrawSettings>) {
  static const auto record = JsonRecord<PhotoDrawSettings>()
                                 .Member("ink", &PhotoDrawSettings::Ink)
                                 .Member("thickness", &PhotoDrawSettings::Thickness)
                                 .Member("fill", &PhotoDrawSettings::Fill);
  return record;
}

const JsonRecord<PhotoToolSettings>& DescribeJson(JsonTag<PhotoToolSettings>) {
  using P = PhotoToolSettings;
  static const auto record = JsonRecord<P>()
                                 .Member("drawing", &P::Drawing)
                                 .Member("arrowStyle", &P::ArrowStyle)
                                 .Member("textFont", &P::TextFont)
                                 .Member("textSize", &P::TextSize)
                                 .Member("textInk", &P::TextInk)
                                 .Member("textFill", &P::TextFill)
                                 .Member("textBackground", &P::TextBackground)
                                 .Member("textBold", &P::TextBold)
                                 .Member("textItalic", &P::TextItalic)
                                 .Member("textUnderline", &P::TextUnderline)
                                 .Member("textAlign", &P::TextAlign)
                                 .Member("textEffect", &P::TextEffect)
                                 .Member("numberFill", &P::NumberFill)
                                 .Member("numberOutline", &P::NumberOutline)
                                 .Member("calloutFill", &P::CalloutFill)
                                 .Member("calloutInk", &P::CalloutInk)
                                 .Member("calloutShape", &P::CalloutShape)
                                 .Member("blurStyle", &P::BlurStyle)
                                 .Member("recentColors", &P::RecentColors)
                                 .Member("numberSize", &P::NumberSize)
                                 .Member("calloutSize", &P::CalloutSize);
  return record;
}

}  // namespace pelmorant
