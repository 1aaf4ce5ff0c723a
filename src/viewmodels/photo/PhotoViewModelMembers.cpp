// The members of the photo view model that the canvas and the options panel bind to.
#include "model/core/BindableMembers.h"
#include "viewmodels/photo/PhotoViewModel.h"

namespace pelmorant {

const BindMemberList& PhotoViewModel::BindableMembers() {
  using P = PhotoViewModel;
  static const BindMemberList members(BindMembers<P>()
                                          // Pictures and the strip.
                                          .OneWay("HasPicture", &P::HasPicture)
                                          .OneTime("Strip", &P::Strip)
                                          .OneWay("SelectedItem", &P::SelectedItem)
                                          .OneWay("Status", &P::Status)
                                          .OneTime("EmptyText", [](const P&) { return P::EmptyText(); })
                                          // History.
                                          .OneWay("CanUndo", &P::CanUndo)
                                          .OneWay("CanRedo", &P::CanRedo)
                                          .OneWay("HasUnsavedPictures", &P::HasUnsavedPictures)
                                          // Selection.
                                          .OneWay("HasSelection", &P::HasSelection)
                                          .OneWay("HasGroup", &P::HasGroup)
                                          .OneWay("HasSelectedPastedImage", &P::HasSelectedPastedImage)
                                          // Saving.
                                          .OneWay("JpegNote", &P::JpegNote)
                                          .OneWay("EstimatedSizeText", &P::EstimatedSizeText)
                                          // Whole-picture edits.
                                          .OneWay("Aspect", &P::Aspect)
                                          .OneWay("Angle", &P::Angle)
                                          .OneWay("AngleText", &P::AngleText)
                                          .OneWay("BlurStyle", &P::BlurStyle)
                                          // Zoom.
                                          .TwoWay("FitScale", &P::FitScale, &P::SetFitScale)
                                          .TwoWay("DisplayScale", &P::DisplayScale, &P::SetDisplayScale)
                                          .OneWay("Scale", &P::Scale)
                                          .OneWay("IsFit", &P::IsFit)
                                          .OneWay("ZoomText", &P::ZoomText)
                                          .OneWay("ShowsOverview", &P::ShowsOverview)
                                          .Build());
  return members;
}

}  // namespace pelmorant
