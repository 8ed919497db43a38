if (typeof require !== 'undefined' || typeof print !== 'undefined') throw new Error('host');
