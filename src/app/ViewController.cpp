/*
 * Both overrides only call their kit::ViewController counterparts and add nothing.
 */
#include "app/ViewController.h"

void ViewController::viewDidLoad() { kit::ViewController::viewDidLoad(); }

void ViewController::didReceiveMemoryWarning() { kit::ViewController::didReceiveMemoryWarning(); }
