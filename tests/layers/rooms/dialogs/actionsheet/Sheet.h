// The action sheet the fixture's kind page reaches up to.
#pragma once
