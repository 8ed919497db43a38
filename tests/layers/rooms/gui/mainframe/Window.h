// The window's widget the fixture's presenter reaches up to.
#pragma once
