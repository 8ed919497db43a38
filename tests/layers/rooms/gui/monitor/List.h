// The monitor list the fixture's flow view reaches across to.
#pragma once
