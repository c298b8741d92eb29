/*
 * Holds one registration for each screen class, grouped by feature, and runs them all when
 * registerAll is called; MainStoryboard::registerScenes does that as its last step. Until then a
 * screen cannot be found by its class name here, so registration has to come before the first push
 * that relies on it. The order of the lines carries no meaning beyond the grouping.
 */
#include "app/ScreenClasses.h"

#include "account/AboutUSViewController.h"
#include "account/AccountViewController.h"
#include "account/FeedBackViewController.h"
#include "account/LoginViewController.h"
#include "account/MineViewController.h"
#include "account/RegisterViewController.h"
#include "account/ResetPSWViewController.h"
#include "account/ResetPhoneViewController.h"
#include "account/ResetUserInfoViewController.h"
#include "account/SetViewController.h"
#include "app/GuideViewController.h"
#include "app/LaunchViewController.h"
#include "app/ViewController.h"
#include "camera/SCCaptureCameraController.h"
#include "camera/SCNavigationController.h"
#include "camera/VuskaroViewController.h"
#include "content/DiscoverViewController.h"
#include "content/HomePageViewController.h"
#include "content/MovieTrailerController.h"
#include "content/PiankuViewController.h"
#include "content/SearchViewController.h"
#include "studio/AddressSearchViewController.h"
#include "studio/CommenMainFunc2ViewController.h"
#include "studio/CommonMainFuctionViewController.h"
#include "studio/MainFuctionViewController.h"
#include "studio/MoviewPosterViewController.h"
#include "studio/SharedImageViewController.h"
#include "kit/ui/ClassRegistry.h"
#include "mall/ConfirmOrderViewController.h"
#include "mall/IntegralShopDetailViewController.h"
#include "mall/IntegralShopViewController.h"
#include "mall/IntegrationDescriptionViewController.h"
#include "mall/MyIntegrationViewController.h"
#include "mall/MyOrderDetailViewController.h"
#include "mall/MyOrderViewController.h"
#include "mall/MyRecAddViewCtroller.h"
#include "mall/SureOrderViewController.h"
#include "mall/UpdateRecAddViewController.h"
#include "ui/pages/MeetMeetingController.h"
#include "ui/pages/PostViewController.h"
#include "ui/scan/ScannViewController.h"
#include "ui/share/ShareViewController.h"
#include "ui/views/APPIntroductionPagesViewController.h"
#include "ui/web/D3WebController.h"
#include "ui/web/LSWebView.h"

namespace ScreenClasses {

// Each line names a class that must already be declared, so a new screen needs its header included
// above as well as its line here.
void registerAll() {
  // Shared screens
  KIT_REGISTER_CLASS(APPIntroductionPagesViewController);
  // Code with an address at hand, such as makeWebPage in HomeStandInViewController.cpp, constructs
  // this page directly and sets its model before the push. A page made by name has not been
  // through those steps.
  KIT_REGISTER_CLASS(D3WebController);
  KIT_REGISTER_CLASS(LSWebView);
  KIT_REGISTER_CLASS(MeetMeetingController);
  KIT_REGISTER_CLASS(PostViewController);
  KIT_REGISTER_CLASS(ScannViewController);
  KIT_REGISTER_CLASS(ShareViewController);
  // User account
  KIT_REGISTER_CLASS(AboutUSViewController);
  KIT_REGISTER_CLASS(AccountViewController);
  KIT_REGISTER_CLASS(FeedBackViewController);
  KIT_REGISTER_CLASS(LoginViewController);
  // HomeStandInViewController::rightAction asks for this screen with the text
  // "MineViewController". Renaming the class would still compile there, but the text would no
  // longer match the name.
  KIT_REGISTER_CLASS(MineViewController);
  KIT_REGISTER_CLASS(RegisterViewController);
  KIT_REGISTER_CLASS(ResetPSWViewController);
  KIT_REGISTER_CLASS(ResetPhoneViewController);
  KIT_REGISTER_CLASS(ResetUserInfoViewController);
  KIT_REGISTER_CLASS(SetViewController);
  // Orders, addresses and points
  KIT_REGISTER_CLASS(IntegrationDescriptionViewController);
  KIT_REGISTER_CLASS(MyIntegrationViewController);
  KIT_REGISTER_CLASS(MyOrderDetailViewController);
  KIT_REGISTER_CLASS(MyOrderViewController);
  // The spelling is part of the name the class is found by, here as in
  // CommenMainFunc2ViewController and MoviewPosterViewController. Changing it means changing the
  // text of every push that uses it.
  KIT_REGISTER_CLASS(MyRecAddViewCtroller);
  KIT_REGISTER_CLASS(UpdateRecAddViewController);
  // Cameras
  KIT_REGISTER_CLASS(SCCaptureCameraController);
  // SCCaptureCameraController hands its photo to this controller's delegate, so a capture screen
  // placed in another kind of navigation controller delivers nothing to a page below.
  KIT_REGISTER_CLASS(SCNavigationController);
  KIT_REGISTER_CLASS(VuskaroViewController);
  // Points mall
  KIT_REGISTER_CLASS(ConfirmOrderViewController);
  KIT_REGISTER_CLASS(IntegralShopDetailViewController);
  KIT_REGISTER_CLASS(IntegralShopViewController);
  KIT_REGISTER_CLASS(SureOrderViewController);
  // Home and movie content
  KIT_REGISTER_CLASS(DiscoverViewController);
  KIT_REGISTER_CLASS(HomePageViewController);
  KIT_REGISTER_CLASS(MovieTrailerController);
  KIT_REGISTER_CLASS(PiankuViewController);
  KIT_REGISTER_CLASS(SearchViewController);
  // Template studio
  KIT_REGISTER_CLASS(CommenMainFunc2ViewController);
  KIT_REGISTER_CLASS(AddressSearchViewController);
  KIT_REGISTER_CLASS(SharedImageViewController);
  KIT_REGISTER_CLASS(CommonMainFuctionViewController);
  KIT_REGISTER_CLASS(MainFuctionViewController);
  KIT_REGISTER_CLASS(MoviewPosterViewController);
  // Start-up
  KIT_REGISTER_CLASS(GuideViewController);
  // The delegates of this screen and of GuideViewController start out empty. Whoever makes either
  // one by name must set its delegate afterwards, or its handover does nothing.
  KIT_REGISTER_CLASS(LaunchViewController);
  // This is the app's own global class; kit::ViewController needs its namespace written out and is
  // not meant here.
  KIT_REGISTER_CLASS(ViewController);
}

}  // namespace ScreenClasses
